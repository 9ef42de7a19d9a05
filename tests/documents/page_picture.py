"""The README's picture of the page, doc/web-page.png, is the page test's Chromium screenshot.
It is checked where it is made: the page test (tests/web/page.test.js, "a screenshot of the
summary, a closed and an opened result") fails in Chromium when its screenshot's pixels are not
the picture's, so an edit of web/ that changes nothing on the screen needs no browser and fails
nothing. Here the documents' check asks only for a PNG picture, and the update takes the page
test's screenshot as the picture where it differs, but only one taken of a page built from the
sources as they stand."""
import os
import shutil

PICTURE = "doc/web-page.png"
SCREENSHOT = "build-web/web/screenshots/chromium/page.png"
SCENE_FILE = "tests/web/page.test.js"
# What web/CMakeLists.txt builds the page from.
SOURCE_ENDINGS = (".html", ".css", ".js", ".mjs")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RETAKE = (
    "retake it: cmake --build build-web && ctest --test-dir build-web -R '^page_chromium$', then "
    "tests/documents/documents_test.py --update build/tests/kelpwyn_facts"
)


def source_files(root):
    web = os.path.join(root, "web")
    return sorted(f"web/{name}" for name in os.listdir(web)
                  if name.endswith(SOURCE_ENDINGS) and os.path.isfile(os.path.join(web, name)))


def read(path):
    with open(path, "rb") as file:
        return file.read()


def check(root):
    """(passed, lines to print)."""
    path = os.path.join(root, PICTURE)
    if os.path.exists(path) and read(path).startswith(PNG_SIGNATURE):
        return True, [f"ok: {PICTURE} is a picture (page_chromium checks that it shows the page)"]
    return False, [f"FAILED: {PICTURE} is no PNG picture; {RETAKE}"]


def update(root, screenshot=None):
    """Takes the page test's screenshot as the picture where they differ: (passed, lines to
    print). Without a screenshot there is nothing to take. Only a screenshot newer than the page
    it shows, the page newer than every source, is taken."""
    screenshot = os.path.realpath(screenshot or os.path.join(root, SCREENSHOT))
    if not os.path.exists(screenshot):
        return True, []
    picture = os.path.join(root, PICTURE)
    if os.path.exists(picture) and read(picture) == read(screenshot):
        return True, []
    page = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(screenshot))), "kelpwyn-web.html")
    if not os.path.exists(page):
        return False, [f"FAILED: no built page {page} beside the screenshot {screenshot}; {RETAKE}"]
    latest = max(os.path.getmtime(os.path.join(root, relative)) for relative in source_files(root))
    taken = os.path.getmtime(screenshot)
    if not (latest < os.path.getmtime(page) <= taken and os.path.getmtime(os.path.join(root, SCENE_FILE)) < taken):
        # Not taken of the sources as they stand: left alone, and page_chromium says whether the
        # picture still shows the page.
        return True, [f"left alone: {screenshot}, older than the page's sources or its page"]
    shutil.copyfile(screenshot, picture)
    return True, [f"updated: {PICTURE}, from {screenshot}"]
