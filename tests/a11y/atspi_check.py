#!/usr/bin/python3
"""Reads the practice window's accessibility tree over AT-SPI, as a screen reader would, prints
it and checks what it says: every key, button and option named, the upper part of Enter named
Enter, the passage box read-only text, the echo and the score displays named for what they
are, and a score display's name following its value when an on-screen key is pressed.

Run it on the session bus the program is on (see atspi_test.sh):
    atspi_check.py [--timeout SECONDS]
Exit status: 0 when every check passes, 1 otherwise.
"""

import argparse
import os
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PROGRAM = "riderar-typing"

# The key captions as the key table has them, row by row; the caption-less upper part of Enter
# stands in its place in the third row.
KEY_CAPTIONS = (
    ["Esc"] + [f"F{n}" for n in range(1, 13)]
    + ["~", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Back Space"]
    + ["Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter"]
    + ["Caps Lock", "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "Enter"]
    + ["Shift", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Shift", "\\"]
    + ["Ctrl", "Alt", "Space Bar", "Ctrl", "Alt"]
)
BUTTONS = ["< 开始新练习(S) >", "<  练习成绩复位(R)  >", "<  退出程序(E) >"]
OPTIONS = ["初级", "中级", "高级"]
FRAMES = ["在下面输入您上面看到的正确单词...", "难易度"]



def desktop_is_chinese():
    """As the program reads the desktop's language: the first of gettext's variables set."""
    for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
        value = os.environ.get(name, "")
        if value:
            return value.split(":")[0].startswith("zh")
    return False


# The names the program gives the controls whose captions do not tell a screen reader what they
# are, in the desktop's language.
WORDS = ({"passage": "短文", "echo": "您的输入", "stopwatch": "秒表",
          "upper enter": "Enter 键的上半部分"} if desktop_is_chinese()
         else {"passage": "Passage", "echo": "What you typed", "stopwatch": "Stopwatch",
               "upper enter": "Upper part of the Enter key"})
# The title bar shows the title, 49 blanks and an address; a screen reader is told the title,
# in English on an English desktop, whose voice could not say it.
WINDOW = "Riderar指法练习" if desktop_is_chinese() else "Riderar typing practice"
# Roles that a user reaches and that must therefore be named.
INTERACTIVE = {"push button", "radio button", "text", "image", "label"}
# AT-SPI 2.56 renamed the push button role "button"; the role is the same one.
PUSH_BUTTON = getattr(Atspi.Role, "PUSH_BUTTON", None) or Atspi.Role.BUTTON


def role_name(accessible):
    role = accessible.get_role()
    return "push button" if role == PUSH_BUTTON else accessible.get_role_name()


class Node:
    def __init__(self, accessible, depth):
        self.accessible = accessible
        self.depth = depth
        self.role = role_name(accessible)
        self.name = accessible.get_name() or ""
        self.description = accessible.get_description() or ""
        self.states = accessible.get_state_set()

    def has(self, state):
        return self.states.contains(state)

    def __str__(self):
        flags = [s for s, t in (("read-only", Atspi.StateType.READ_ONLY),
                                ("editable", Atspi.StateType.EDITABLE),
                                ("focusable", Atspi.StateType.FOCUSABLE)) if self.has(t)]
        text = f"{'  ' * self.depth}{self.role} {self.name!r}"
        if self.description:
            text += f" ({self.description})"
        return text + (f" [{', '.join(flags)}]" if flags else "")


def tree(accessible, depth=0):
    nodes = [Node(accessible, depth)]
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            nodes += tree(child, depth + 1)
    return nodes


def find_program(timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == PROGRAM and app.get_child_count() > 0:
                return app
        time.sleep(0.2)
    return None


class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        self.failures += 0 if ok else 1


def showing(nodes):
    return [n for n in nodes if n.has(Atspi.StateType.SHOWING)]


def check_tree(nodes, checks):
    visible = showing(nodes)
    keys = [n.name for n in visible if n.role == "push button" and n.name not in BUTTONS]
    checks.expect(keys == KEY_CAPTIONS, f"the {len(KEY_CAPTIONS)} keys are named by their "
                  f"captions, in the order of the key table (read {len(keys)})")
    uppers = [n for n in visible
              if n.role == "push button" and n.description == WORDS["upper enter"]]
    checks.expect(len(uppers) == 1 and uppers[0].name == "Enter",
                  "the upper part of Enter is named Enter and described as such")
    for name in BUTTONS:
        checks.expect(any(n.role == "push button" and n.name == name for n in visible),
                      f"push button {name!r}")
    for name in OPTIONS:
        checks.expect(any(n.role == "radio button" and n.name == name for n in visible),
                      f"option button {name!r}")
    for name in FRAMES:
        checks.expect(any(n.name == name and n.role not in INTERACTIVE for n in visible),
                      f"frame named {name!r}")
    # A score display is named by the caption of its frame, then its value.
    captions = {n.name for n in visible if n.role not in INTERACTIVE}
    scores = [n.name for n in visible if n.role == "label"
              and (m := re.fullmatch(r"(.+) \d+", n.name)) and m.group(1) in captions]
    checks.expect(len(scores) >= 5 and "正确单词 0" in scores and "正确率 % 0" in scores,
                  f"score displays named by their frame's caption and their value: {scores}")
    passage = [n for n in visible if n.role == "text"]
    checks.expect(len(passage) == 1 and passage[0].name == WORDS["passage"]
                  and passage[0].has(Atspi.StateType.READ_ONLY)
                  and not passage[0].has(Atspi.StateType.EDITABLE)
                  and passage[0].description,
                  f"the passage box is read-only text named {WORDS['passage']}, with a description")
    checks.expect(any(n.role == "label" and n.name.startswith(WORDS["echo"]) and n.description
                      for n in visible),
                  f"the echo is a label named {WORDS['echo']}, with a description")
    checks.expect(any(n.role == "image" and n.name == WORDS["stopwatch"] for n in visible),
                  f"the stopwatch picture is named {WORDS['stopwatch']}")
    checks.expect(nodes[1].name == WINDOW, "the window is named by its title alone")
    nameless = [n for n in visible if n.role in INTERACTIVE and not n.name.strip()]
    checks.expect(not nameless, "no control a user reaches is nameless"
                  + "".join(f"\n       {n}" for n in nameless))


def wait_for(condition, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return None


def press(node):
    accessible = node.accessible
    return "Action" in accessible.get_interfaces() and Atspi.Action.do_action(accessible, 0)


def score_name(app, caption):
    app.clear_cache()
    pattern = re.compile(re.escape(caption) + r" \d+$")
    for node in showing(tree(app)):
        if node.role == "label" and pattern.match(node.name):
            return node.name
    return None


def passage_text(app):
    """The passage in the passage box; before one is shown, the box tells a screen reader how
    to start (with Alt+S, which no passage holds), and this is empty."""
    app.clear_cache()
    for node in tree(app):
        accessible = node.accessible
        if node.role == "text" and "Text" in accessible.get_interfaces():
            # Through the interface: in AT-SPI 2.56, Accessible.get_text is another, older call.
            text = Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))
            return "" if "Alt+S" in text else text
    return ""


def check_a_score_follows_a_key(app, checks):
    """Starts a passage with the start button and presses the on-screen key of its first
    character: the accuracy display must then be named 正确率 % 100, and the echo say what was
    typed."""
    nodes = tree(app)
    start = next((n for n in nodes if n.role == "push button" and n.name == BUTTONS[0]), None)
    checks.expect(start is not None and press(start), "the start button can be pressed")
    text = wait_for(lambda: passage_text(app))
    checks.expect(bool(text), "a passage appears in the passage box")
    if not text:
        return
    first = text[0]
    caption = "Space Bar" if first == " " else first.upper()
    key = next((n for n in showing(tree(app))
                if n.role == "push button" and n.name == caption), None)
    checks.expect(key is not None and press(key), f"the key {caption!r} can be pressed")
    name = wait_for(lambda: score_name(app, "正确率 %") == "正确率 % 100")
    checks.expect(bool(name), "the accuracy display is named 正确率 % 100 after it "
                  f"(reads {score_name(app, '正确率 %')!r})")
    # A key clicked types the character on its caption in lower case.
    echo = wait_for(lambda: echo_name(app) == WORDS["echo"] + " " + first.lower())
    checks.expect(bool(echo), f"the echo is named {WORDS['echo']} {first.lower()} after it "
                  f"(reads {echo_name(app)!r})")


def echo_name(app):
    app.clear_cache()
    for node in showing(tree(app)):
        if node.role == "label" and node.name.startswith(WORDS["echo"]):
            return node.name
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=float, default=20)
    arguments = parser.parse_args()

    app = find_program(arguments.timeout)
    if app is None:
        print(f"FAIL {PROGRAM} did not appear on the accessibility bus")
        return 1
    nodes = tree(app)
    for node in nodes:
        print(node)
    checks = Checks()
    check_tree(nodes, checks)
    check_a_score_follows_a_key(app, checks)
    print(f"{checks.failures} of the checks failed" if checks.failures else "all checks passed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
