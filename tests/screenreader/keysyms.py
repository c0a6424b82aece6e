"""The X key that types each character of the passages, for xdotool: a letter or a digit is
its own key name; Enter stands for the line end."""

KEYSYMS = {" ": "space", ",": "comma", ".": "period", "-": "minus", "(": "parenleft",
           ")": "parenright", ":": "colon", "?": "question", "'": "apostrophe",
           ";": "semicolon", "\n": "Return"}


def keysym(character):
    return KEYSYMS.get(character, character)
