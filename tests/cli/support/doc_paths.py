#!/usr/bin/env python3
"""Lists the paths that README.md and docs/*.md name in backticks or link to but that do not exist in the source tree.

A path is a backticked text with a slash whose first part is a folder of the tree (or of Sources/, as the docs
write units: `UI/CView`), or a file name at the top. Build outputs (build/...) are not checked. Braces expand
(`CXxx.{h,cpp}`), `*` matches as in a shell, placeholders (Xxx, NN, NAME) are not checked, and a unit without
an ending matches its .h or .cpp. Exit 1 and one line per missing path when any is missing."""
import glob
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else '.')
docs = [os.path.join(root, 'README.md')] + sorted(glob.glob(os.path.join(root, 'docs', '*.md')))
top = {e for e in os.listdir(root) if not e.startswith('build')}
sources = set(os.listdir(os.path.join(root, 'Sources')))
placeholder = re.compile(r'Xxx|XXX|\bNN\b|NN-|NAME|TARGET|<|\.\.\.|…')


def expand(text):
    m = re.search(r'\{([^{}]*)\}', text)
    if not m:
        return [text]
    return [v for alt in m.group(1).split(',') for v in expand(text[:m.start()] + alt + text[m.end():])]


def exists(path):
    for candidate in expand(path):
        full = os.path.join(root, candidate)
        if glob.glob(full) or glob.glob(full + '.h') or glob.glob(full + '.cpp'):
            return True
    return False


missing = []
for doc in docs:
    text = open(doc, encoding='utf-8').read()
    for number, line in enumerate(text.splitlines(), 1):
        for target in re.findall(r'\]\(([^)#\s]+)\)', line):
            if '://' not in target and not os.path.exists(os.path.join(os.path.dirname(doc), target)):
                missing.append('%s:%d: %s' % (os.path.relpath(doc, root), number, target))
        for token in re.findall(r'`([^`\s]+)`', line):
            token = token.rstrip('.,:;')
            if placeholder.search(token) or '://' in token or token.startswith(('-', '$', '/')):
                continue
            token = token.split('#')[0].split('(')[0]
            first = token.split('/')[0]
            if '/' in token and first in top:
                path = token
            elif '/' in token and first in sources:
                path = 'Sources/' + token
            elif '/' not in token and token in ('README.md', 'test-all.sh', 'render.sh', 'CMakePresets.json'):
                path = token
            else:
                continue
            if not exists(path.rstrip('/')):
                missing.append('%s:%d: %s' % (os.path.relpath(doc, root), number, token))

for m in missing:
    print(m)
sys.exit(1 if missing else 0)
