"""The README's picture of the page, doc/web-page.png, is the page test's screenshot of the page
as its sources stand. doc/web-page-sources.txt holds the SHA-256 of the picture and of each
source that it shows: every page source of web/ and the page test's screenshot scene. The
documents' check fails when one of them changed (or came, or went) since the picture was taken,
so the check is the same on every machine; the update takes the page test's screenshot anew,
but only one taken of a page built from the sources as they stand."""
import hashlib
import os
import shutil

PICTURE = "doc/web-page.png"
STAMP = "doc/web-page-sources.txt"
SCREENSHOT = "build-web/web/screenshots/chromium/page.png"
SCENE_FILE = "tests/web/page.test.js"
SCENE = "a screenshot of the summary, a closed and an opened result"
# What web/CMakeLists.txt builds the page from.
SOURCE_ENDINGS = (".html", ".css", ".js", ".mjs")
HEAD = (
    "# The SHA-256 of doc/web-page.png and of the page's sources as it shows them, made by\n"
    "# tests/documents/documents_test.py --update from the page test's screenshot.\n"
)
RETAKE = (
    "retake it: cmake --build build-web && ctest --test-dir build-web -R '^page_chromium$', then "
    "tests/documents/documents_test.py --update build/tests/kelpwyn_facts"
)


def scene(root):
    """The page test's screenshot test, as its text, or None."""
    with open(os.path.join(root, SCENE_FILE), encoding="utf-8") as file:
        lines = file.read().split("\n")
    start = next((i for i, line in enumerate(lines) if line.startswith(f'test("{SCENE}"')), None)
    if start is None:
        return None
    end = next((i for i in range(start, len(lines)) if lines[i] == "});"), len(lines) - 1)
    return "\n".join(lines[start : end + 1])


def source_files(root):
    web = os.path.join(root, "web")
    return sorted(f"web/{name}" for name in os.listdir(web)
                  if name.endswith(SOURCE_ENDINGS) and os.path.isfile(os.path.join(web, name)))


def digest(data):
    return hashlib.sha256(data).hexdigest()


def sources(root):
    """{label: SHA-256} of what the picture shows, or None without the scene."""
    shown = scene(root)
    if shown is None:
        return None
    found = {}
    for relative in source_files(root):
        with open(os.path.join(root, relative), "rb") as file:
            found[relative] = digest(file.read())
    found[f'{SCENE_FILE} "{SCENE}"'] = digest(shown.encode("utf-8"))
    return found


def stamp_text(picture_digest, found):
    return HEAD + "".join(f"{hash_}  {label}\n" for label, hash_ in
                          [(PICTURE, picture_digest)] + sorted(found.items()))


def read_stamp(root):
    path = os.path.join(root, STAMP)
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as file:
        pairs = (line.split("  ", 1) for line in file.read().splitlines() if line and not line.startswith("#"))
        return {label: hash_ for hash_, label in pairs}


def stale(root):
    """What makes the picture stale: a list of sentences, empty when it shows the page."""
    found = sources(root)
    if found is None:
        return [f"{SCENE_FILE} has no test \"{SCENE}\", whose screenshot the picture is"]
    stamped = read_stamp(root)
    with open(os.path.join(root, PICTURE), "rb") as file:
        picture = digest(file.read())
    problems = []
    if stamped.pop(PICTURE, None) != picture:
        problems.append(f"{PICTURE} is not the picture that {STAMP} was made with")
    changed = sorted(label for label in found if label in stamped and stamped[label] != found[label])
    came = sorted(label for label in found if label not in stamped)
    went = sorted(label for label in stamped if label not in found)
    for what, labels in (("changed", changed), ("came", came), ("went", went)):
        if labels:
            problems.append(f"since the picture was taken, these {what}: {', '.join(labels)}")
    return problems


def check(root):
    """(passed, lines to print)."""
    problems = stale(root)
    if not problems:
        return True, [f"ok: {PICTURE} shows the page as its sources stand"]
    return False, [f"FAILED: {PICTURE} no longer shows the page; {RETAKE}"] + [f"   {p}" for p in problems]


def update(root, screenshot=None):
    """Takes the screenshot as the picture where the picture is stale: (passed, lines to print).
    The screenshot must be newer than the page it shows, and the page newer than every source."""
    if not stale(root):
        return True, []
    screenshot = os.path.realpath(screenshot or os.path.join(root, SCREENSHOT))
    page = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(screenshot))), "kelpwyn-web.html")
    if not os.path.exists(screenshot) or not os.path.exists(page):
        return False, [f"FAILED: no screenshot {screenshot} of a built page {page} to retake {PICTURE} from; "
                       + RETAKE]
    latest = max(os.path.getmtime(os.path.join(root, relative)) for relative in source_files(root))
    taken = os.path.getmtime(screenshot)
    if not (latest < os.path.getmtime(page) <= taken and os.path.getmtime(os.path.join(root, SCENE_FILE)) < taken):
        return False, [f"FAILED: {screenshot} is older than the page's sources or its page; {RETAKE}"]
    shutil.copyfile(screenshot, os.path.join(root, PICTURE))
    with open(os.path.join(root, PICTURE), "rb") as file:
        picture = digest(file.read())
    with open(os.path.join(root, STAMP), "w", encoding="utf-8", newline="\n") as file:
        file.write(stamp_text(picture, sources(root)))
    return True, [f"updated: {PICTURE} and {STAMP}, from {screenshot}"]
