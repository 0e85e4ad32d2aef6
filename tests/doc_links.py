#!/usr/bin/env python3
"""Every relative link and image in README.md and docs/*.md names a file or
folder that exists, and a link's #anchor names a heading of the page it points
to, as GitHub makes anchors of headings. Web addresses are not followed.
Usage: doc_links.py <source dir>"""
import pathlib
import re
import sys

LINK = re.compile(r"!?\[([^\]]*)\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.M)
FENCE = re.compile(r"^```.*?^```", re.M | re.S)
CODE_SPAN = re.compile(r"`[^`]*`")


def prose(text):
    """The text without code, in which brackets and parentheses are no links."""
    return CODE_SPAN.sub("code", FENCE.sub("", text))


def anchors(page):
    """The anchors of a page's headings, numbered as GitHub numbers repeats."""
    seen = {}
    for heading in HEADING.findall(FENCE.sub("", page.read_text(encoding="utf-8"))):
        slug = re.sub(r"[^\w\- ]", "", LINK.sub(r"\1", heading).lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        yield slug if count == 0 else f"{slug}-{count}"


def broken_links(page):
    for _, target in LINK.findall(prose(page.read_text(encoding="utf-8"))):
        if re.match(r"[a-z][a-z0-9+.-]*:", target):
            continue
        path, _, anchor = target.partition("#")
        linked = (page.parent / path).resolve() if path else page
        if not linked.exists():
            yield f"{target}: no such file"
        elif anchor and linked.suffix == ".md" and anchor not in set(anchors(linked)):
            yield f"{target}: no heading with the anchor #{anchor}"


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    pages = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    failures = [f"{page.relative_to(source)}: {problem}" for page in pages for problem in broken_links(page)]
    for failure in failures:
        print(f"doc_links: FAIL: {failure}", file=sys.stderr)
    if failures:
        return 1
    print(f"doc_links: every relative link of {len(pages)} pages names what exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
