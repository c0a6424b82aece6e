#!/usr/bin/python3
"""The documents name what is in the tree: every file they link to or name in backticks exists,
and every class, function or member they name in backticks is declared or used in the code.

    docs_names_test.py [SOURCE_DIR]

A name counts as code where it looks like one: CamelCase (`PracticeSpeech`), a call (`flash()`,
`PracticeForm::asked()`) or a member (`m_nesting`). Words, key names and the system's own texts
are not looked up. Prints each name that is missing with the document that names it, and fails
if there is any.
"""

import functools
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
DOCUMENTS = ["README.md", "docs/architecture.md", "docs/performance.md"]
CODE_FOLDERS = ["app", "engine", "tests", "bench", "scripts", "debian", "data", ".ci"]
CODE_SUFFIXES = (".h", ".cpp", ".c", ".py", ".sh", ".txt", ".in", ".cmake", ".json", ".conf")

LINK = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")
TICKED = re.compile(r"`([^`\n]+)`")
# A C++ or Python name with what is called or reached through it: Class, Class::member(),
# function(), m_member.
CODE_NAME = re.compile(r"^(?:[A-Za-z_]\w*::)*~?[A-Za-z_]\w*(?:\(\))?$")
FILE_NAME = re.compile(r"^[\w./-]+\.(?:h|cpp|c|py|sh|md|txt|conf|json|in|png|1|xml)$")


def code_files():
    texts = {}
    for folder in CODE_FOLDERS:
        for directory, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if name.endswith(CODE_SUFFIXES) or name in ("run", "dev", "in-debian", "rules"):
                    with open(os.path.join(directory, name), encoding="utf-8",
                              errors="replace") as source:
                        texts[os.path.join(directory, name)] = source.read()
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        texts["CMakeLists.txt"] = cmake.read()
    return texts


def member_found(files, owner, member):
    """Whether \a member is named as the member of \a owner: written so, or in the file that
    defines the class, struct or namespace."""
    written = re.compile(r"\b" + re.escape(owner) + r"::~?" + re.escape(member) + r"\b")
    defined = re.compile(r"\b(?:class|struct|namespace)\s+" + re.escape(owner) + r"\b[^;]*?\{",
                         re.S)
    word = re.compile(r"\b" + re.escape(member) + r"\b")
    for text in files.values():
        if written.search(text):
            return True
    for path, text in files.items():
        if defined.search(text) and word.search(text):
            return True
    return False


def looks_like_code(name):
    if not CODE_NAME.match(name):
        return False
    bare = name.split("::")[-1].rstrip("()").lstrip("~")
    called = name.endswith("()") or "::" in name
    camel = re.match(r"^[A-Z][a-z0-9]+[A-Z]", bare) is not None
    member = bare.startswith("m_")
    return called or camel or member


def file_exists(document, path):
    """A path as a document gives it: relative to the document, or to the root."""
    for base in (os.path.dirname(os.path.join(ROOT, document)), ROOT):
        if os.path.exists(os.path.normpath(os.path.join(base, path))):
            return True
    # A bare file name in backticks: anywhere in the tree.
    return "/" not in path and path in tree_file_names()


@functools.cache
def tree_file_names():
    """The names of the files of the tree's folders, read once."""
    names = set()
    for folder in CODE_FOLDERS + ["docs", "assets"]:
        for _, _, files in os.walk(os.path.join(ROOT, folder)):
            names.update(files)
    return names


def missing_names(files):
    code = "\n".join(files.values())
    missing = []
    for document in DOCUMENTS:
        with open(os.path.join(ROOT, document), encoding="utf-8") as text:
            content = text.read()
        for link in LINK.findall(content):
            if "://" not in link and not link.startswith("mailto:") and \
                    not file_exists(document, link):
                missing.append((document, link, "no such file"))
        for ticked in TICKED.findall(content):
            name = ticked.strip()
            if FILE_NAME.match(name) and not name.startswith("."):
                if not file_exists(document, name):
                    missing.append((document, name, "no such file"))
            elif looks_like_code(name):
                parts = name.rstrip("()").lstrip("~").split("::")
                absent = [part for part in parts
                          if not re.search(r"\b" + re.escape(part) + r"\b", code)]
                if absent:
                    missing.append((document, name, f"{absent[0]} is nowhere in the code"))
                elif len(parts) > 1 and not member_found(files, parts[-2], parts[-1]):
                    missing.append((document, name, f"{parts[-2]} has no {parts[-1]}"))
    return missing


def main():
    missing = missing_names(code_files())
    for document, name, why in missing:
        print(f"{document}: `{name}`: {why}")
    if missing:
        print(f"{len(missing)} names in the documents that the tree does not have")
        return 1
    print("every file and code name the documents give is in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
