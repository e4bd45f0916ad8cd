"""Structural checks of the shared description, read from the tree listing of `ember desc dump`.

The description cannot be loaded by start-up before every class it names exists, so these checks stand in
for the loader where a mistake would otherwise only show much later: paths that lead nowhere, siblings
named before they are created, parameters that a host parameter or a registry names but nothing defines.
Arguments: the dump, and the class registry's source (its list of registry type names). Prints one line
per failed check and exits with 1 when there is any.
"""
import re
import sys

LINE = re.compile(r'^( *)(?:template "([^"]*)" \(([^)]*)\)|(\S+)(?: "((?:[^"\\]|\\.)*)")?)(.*)$')
PAIR = re.compile(r'([^\s=]+)="((?:[^"\\]|\\.)*)"')


class Node:
    def __init__(self, tag, name, attrs, parent, template=False):
        self.tag, self.name, self.attrs, self.parent, self.template = tag, name, attrs, parent, template
        self.children = []

    def child(self, name):
        return next((c for c in self.children if c.name == name), None)

    def path(self):
        names = []
        node = self
        while node.parent is not None:
            names.append(node.name)
            node = node.parent
        return '.'.join(reversed(names))

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()


def unescape(text):
    return re.sub(r'\\(x[0-9a-fA-F]{2}|.)',
                  lambda m: {'n': '\n', 'r': '\r', 't': '\t'}.get(m.group(1), m.group(1))
                  if not m.group(1).startswith('x') else chr(int(m.group(1)[1:], 16)), text)


def parse(lines):
    root = None
    stack = []
    for line in lines:
        m = LINE.match(line.rstrip('\n'))
        if not m:
            raise SystemExit('unreadable dump line: ' + line)
        depth = len(m.group(1)) // 2
        attrs = {k: unescape(v) for k, v in PAIR.findall(m.group(6))}
        if root is None:
            root = Node('(root)', '', attrs, None)
            stack = [root]
            continue
        parent = stack[depth - 1]
        if m.group(2) is not None:
            node = Node(m.group(3), m.group(2), attrs, parent, template=True)
        else:
            node = Node(m.group(4), unescape(m.group(5) or ''), attrs, parent)
        parent.children.append(node)
        del stack[depth:]
        stack.append(node)
    return root


failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


def find(root, start, path):
    """Resolves an object path as the object tree does: "shared::" and "/" from the root, "^" to the parent,
    a leading "." from the object itself, anything else from the root."""
    if path.startswith('shared::'):
        node, rest = root, path[8:]
    elif path[:1] in ('.', '^'):
        node, rest = start, path
    else:
        node, rest = root, path
    while rest.startswith('/'):
        node, rest = root, rest[1:]
    while rest.startswith('^'):
        node = node.parent
        if node is None:
            return None
        rest = rest[1:]
    for segment in [s for s in rest.split('.') if s]:
        node = node.child(segment)
        if node is None:
            return None
    return node


def registry_types(source):
    """The type names of the vocabulary list in the class registry's source."""
    text = open(source, encoding='utf-8').read()
    start = text.index('registryTypes[]')
    return set(re.findall(r'"([^"]+)"', text[start:text.index('};', start)]))


def main():
    root = parse(open(sys.argv[1], encoding='utf-8').read().splitlines())
    vocabulary = registry_types(sys.argv[2])
    for node in root.walk():
        if node.parent is not None:
            check(node.tag in vocabulary or node.tag == 'content',
                  '%s: %s is not a registry type' % (node.path(), node.tag))
    project, audio = root.child('project'), root.child('audio')
    templates = {c.name: c for c in root.children if c.template}
    if not (check(project is not None, 'no "project"') and check(audio is not None, 'no "audio"')):
        return

    # --- the product ---
    for key, value in (('app-name', 'Emberline'), ('app-vendor', 'Tarnwell'), ('app-version', '2.0'),
                       ('plugin-code', '818w'), ('plugin-intchannel-count', '8'), ('plugin-group-count', '8')):
        check(project.attrs.get(key) == value, 'project %s is %r, not %r' % (key, project.attrs.get(key), value))
    check(re.match(r'^https://([a-z0-9-]+\.)*example\.com/$', project.attrs.get('app-vendor-url', '')),
          'project app-vendor-url is not an address under example.com ending in "/"')
    tag = audio.attrs.get('plugin-tag', '')
    check(tag in templates and templates[tag].tag == 'core:object',
          'audio plugin-tag %r names no core:object template' % tag)

    # --- the run-time template: its objects, in an order that lets each find the siblings it names ---
    plugin = templates.get('plugin')
    if not check(plugin is not None, 'no template "plugin"'):
        return
    expected = [('orvel-context', 'audio:orvel-context'), ('audio-env', 'audio:audio-env'),
                ('param-collector', 'audio:param-collector'), ('viz-collector', 'audio:viz-collector'),
                ('cctable', 'audio:cctable'),
                ('interface-base-connector', 'other:param-interface-base-connector-uni'),
                ('interface-base', 'audio:interface-base'), ('param-registry-io', 'audio:param-registry'),
                ('param-registry', 'audio:param-registry'), ('param-registry-uistyle', 'audio:param-registry'),
                ('param-registry-dedoz', 'audio:param-registry'), ('ext-param-list', 'audio:ext-param-list')]
    actual = [(c.name, c.tag) for c in plugin.children]
    check(actual == expected, 'template "plugin" holds %s' % actual)
    for index, child in enumerate(plugin.children):
        for key, value in child.attrs.items():
            if value.startswith('^') and '.' not in value:
                names = [c.name for c in plugin.children[:index]]
                check(value[1:] in names, '%s %s="%s" names no earlier sibling' % (child.name, key, value))

    # Every parameter the instance names is defined under "audio" ("plugin.x" is defined by "audio.x").
    def defined(name):
        node = find(root, root, 'audio' + name[len('plugin'):]) if name.startswith('plugin.') else None
        return node is not None and node.tag == 'audio:param'

    hosts = plugin.child('ext-param-list').children if plugin.child('ext-param-list') else []
    names = [c.attrs.get('ext-name') for c in hosts]
    check(names == ['Bypass', 'Oversmp', 'Model', 'Mode', 'VParam', 'IParam', 'EmphLo', 'EmphHi', 'EQLo',
                    'EQHi', 'OutGain'], 'host parameters are %s' % names)
    for c in hosts:
        check(c.tag == 'audio:ext-param', 'host parameter %s is a %s' % (c.name, c.tag))
        check(defined(c.attrs.get('param-name', '')), 'host parameter %s: %r is not defined'
              % (c.name, c.attrs.get('param-name')))
    for c in plugin.children:
        if c.tag == 'audio:param-registry' and c.attrs.get('preset-name-param'):
            check(defined(c.attrs['preset-name-param']), '%s: preset-name-param %r is not defined'
                  % (c.name, c.attrs['preset-name-param']))

    # --- the main process and the definitions the binding and the resamplers look up ---
    for path, tag in (('audio.modMain', 'audio:process-def'), ('audio.modOutput', 'audio:modOutput'),
                      ('audio.modUpsamplerInterpolator', 'audio:modInterpolator'),
                      ('audio.modDownsamplerDecimator', 'audio:modDecimator'),
                      ('audio.modResamplerFilterSteep', 'audio:modFilterFIR'),
                      ('audio.modResamplerFilterSoft', 'audio:modFilterFIR')):
        node = find(root, root, path)
        check(node is not None and node.tag == tag, '%s is not a %s' % (path, tag))
    processes = lambda node: [c.name for c in node.children if c.tag.startswith('audio:mod')
                              or c.tag == 'audio:process-def']
    main_def = find(root, root, 'audio.modMain')
    section = find(root, root, 'audio.modMain.modEmberline')
    if main_def is not None:
        check(processes(main_def) == ['modDenormMod', 'modUpsampler', 'modMainPre', 'modEmberline', 'modOutGain',
                                      'modBypass', 'modDownsampler', 'modLatencyUniformer'],
              'modMain runs %s' % processes(main_def))
    if check(section is not None, 'no tube section audio.modMain.modEmberline'):
        check(sorted(processes(section)) == sorted(['modEQ', 'modPreProcess', 'modHilb', 'modDedoz',
                                                    'modPostProcess', 'modEmphOut', 'modDCFilter']),
              'modEmberline holds %s' % processes(section))

    # --- references inside "audio" ---
    created = []  # objects in creation order: a converter must exist before a definition names it
    for node in audio.walk():
        created.append(node)
        where = node.path()
        if node.tag == 'audio:param':
            for key in [k for k in node.attrs if re.fullmatch(r'converter\d*', k)]:
                target = find(root, node, node.attrs[key])
                check(target is not None and target.tag.startswith('audio:cvt-') and target in created,
                      '%s: %s %r is no converter created before it' % (where, key, node.attrs[key]))
        for key, prefix in (('fltgen', 'audio:fltgen-'), ('gen-array', 'audio:fltgen-array')):
            if key in node.attrs:
                target = find(root, node, node.attrs[key])
                check(target is not None and target.tag.startswith(prefix) and target.tag != 'audio:fltgen-array-item',
                      '%s: %s %r leads to no %s object' % (where, key, node.attrs[key], prefix))
                if key == 'fltgen':
                    check(target in created, '%s: fltgen %r is created after it' % (where, node.attrs[key]))
        if node.tag == 'audio:process-link':
            siblings = [c.name for c in node.parent.children if c.tag.startswith('audio:mod')
                        or c.tag == 'audio:process-def']
            for key in ('src', 'dst'):
                name = node.attrs.get(key, '').split('/')[0]
                check(name == '*' or name in siblings, '%s: %s %r names no sibling process' % (where, key, name))
        if node.tag.startswith('audio:mod') or node.tag == 'audio:process-def':
            allocs = sorted(int(c.attrs.get('index', '0')) for c in node.children if c.tag == 'audio:param-alloc')
            check(allocs == list(range(len(allocs))), '%s: allocation indexes %s have gaps' % (where, allocs))

    # --- the graphic half: release notes first, then the editor's data sets, each an embedded table name ---
    # The current release "whatsnew" first, then the earlier ones as "whatsnew-<version>", newest first.
    names = [c.name for c in root.children if not c.template]
    earlier = [n for n in names[1:] if n.startswith('whatsnew')]
    check(names == ['whatsnew'] + earlier + ['bs', 'pal', 'font', 'is', 'project', 'audio'],
          'the root holds %s' % [c.name for c in root.children])
    whatsnew = root.child('whatsnew')
    if check(whatsnew is not None, 'no "whatsnew"'):
        check(whatsnew.attrs.get('version') == '2.0' and whatsnew.attrs.get('date'), 'whatsnew has no version 2.0 and date')
    versions = []
    for release in [root.child(n) for n in ['whatsnew'] + earlier]:
        if release is None:
            continue
        if release.name != 'whatsnew':
            check(release.name == 'whatsnew-' + release.attrs.get('version', '') and release.attrs.get('date'),
                  '%s is not named after its version or has no date' % release.path())
        versions.append(tuple(int(x) for x in release.attrs.get('version', '0').split('.') if x.isdigit()))
        check(len(release.children) >= 1, '%s has no notes' % release.path())
        for p in release.children:
            check(p.name == 'p' and len(p.children) == 1 and p.children[0].tag == 'content'
                  and p.children[0].attrs.get('value'), '%s: %s is no note with one content value' % (release.name, p.path()))
    check(versions == sorted(versions, reverse=True) and len(set(versions)) == len(versions),
          'the releases are not newest first: %s' % versions)
    table = set()
    for line in open(sys.argv[3], encoding='utf-8'):
        if line.strip() and not line.lstrip().startswith('#'):
            table.add(line.split('=')[0].strip())
    expected = {'bs': ('brushset', ['brushes']), 'pal': ('palette', ['Military', 'Default', 'Red', 'Blue', 'Green']),
                'font': ('font', ['base', 'micro', 'micro-sm', 'small', 'title']),
                'is': ('imageset', ['button', 'buttonreal', 'buttonab', 'checkbox', 'close', 'csurface', 'editbox',
                                    'frame', 'globallight', 'groupcaption', 'history', 'instancename', 'knob',
                                    'listoutline', 'palicon', 'popup', 'popup2', 'ruler', 'scroller', 'shadow',
                                    'shadowhard', 'shadowknob', 'statusbar', 'texture', 'tarnwell'])}
    for group, (tag, names) in expected.items():
        node = root.child(group)
        if not check(node is not None, 'no "%s"' % group):
            continue
        check([(c.tag, c.name) for c in node.children] == [(tag, n) for n in names],
              '%s holds %s' % (group, [(c.tag, c.name) for c in node.children]))
    for node in root.walk():
        if 'file' in node.attrs:
            check(node.attrs['file'] in table, '%s: file %r is no name of the resource table'
                  % (node.path(), node.attrs['file']))
    base = find(root, root, 'font.base')
    if base is not None:
        check(sorted((c.name, c.attrs.get('is-font-style')) for c in base.children)
              == [('bold', 'true'), ('regular', 'true'), ('superscript', 'true')], 'font.base faces')

    if failures:
        print('\n'.join(failures))
        sys.exit(1)


main()
