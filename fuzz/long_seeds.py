#!/usr/bin/env python3
"""Writes seeds of extreme length and depth for one fuzz target into a folder.

The seeds in fuzz/corpus/ are small, as the tests' fixtures are; mutations
rarely grow an input by tens of thousands of bytes, so each target also starts
from inputs that are long (big texts, many items) or deep (nesting, chains).
Usage: long_seeds.py TARGET FOLDER
"""
import os
import sys

N = 30_000  # longer than any realistic value, well within -max_len


def chain(depth):
    frame = '{"declaringClass":"a.B","methodName":"run","fileName":["B.java"],"lineNumber":12}'
    exception = '{"clsName":"java.lang.RuntimeException","msg":"m","stack":[' + frame + ']}'
    return '{"$type":"Response","data":[0,{"exceptions":[' + ','.join([exception] * depth) + ']}]}\n'


def pom(body):
    return ('<project><groupId>org.fuzz</groupId><artifactId>a</artifactId><version>1.0</version>'
            + body + '</project>')


SEEDS = {
    'daemon_line': lambda: {
        'long-print': '{"$type":"Stdout","msg":{"$type":"Print","s":"' + 'x' * (8 * N) + '"}}\n',
        'deep-array': '{"$type":"Response","data":' + '[' * N + ']' * N + '}\n',
        'long-chain': chain(2000),
        'many-lines': '{"$type":"Log","message":{"$type":"Debug","s":"d"}}\n' * 2000,
        'long-line': ' ' * (8 * N) + '\n',
        'long-escapes': '{"$type":"Stderr","msg":{"$type":"Print","s":"' + '\\ud83d\\ude00' * N + '"}}\n',
    },
    'build_header': lambda: {
        'deep-flow': '//| zelk-jvm-opts: ' + '[' * 1000 + ']' * 1000 + '\n',
        'deep-block': ''.join('//| ' + ' ' * i + 'k:\n' for i in range(600)),
        'long-value': '//| zelk-jvm-opts: "' + 'x' * (4 * N) + '"\n',
        'many-keys': ''.join('//| k%d: v\n' % i for i in range(5000)),
        'many-lines': '//| zelk-repositories:\n' + '//|   - central\n' * 5000,
        'aliases': '//| a: &a [x, x, x, x, x, x, x, x, x, x]\n' + ''.join(
            '//| %s: &%s [%s]\n' % (c, c, ', '.join(['*' + p] * 10)) for p, c in zip('abcdefgh', 'bcdefghi')),
    },
    'options': lambda: {
        'many-lines': '-Dk=v\n' * N,
        'long-interpolation': '-Dx=' + '$HOME' * N + '\n',
        'long-line': '--import\n' + 'x' * (4 * N) + '\n',
    },
    'shell_args': lambda: {
        'long-quoted': '"' + 'a b ' * N + '"',
        'many-args': 'a ' * N,
        'escapes': '\\ ' * N,
    },
    'daemon_files': lambda: {
        'long-number': '1' * N,
        'many-colons': '1:' * N,
    },
    'cache_files': lambda: {
        'long-classpath': '["0.1.0 |",[' + ','.join(['"/usr/share/java/a.jar"'] * 5000) + ']]',
        'deep': '["0.1.0 |",' + '[' * N + ']' * N + ']',
        'long-path': '["zulu:25:0.0.4:","/' + 'd' * (8 * N) + '"]',
    },
    'pom': lambda: {
        'deep-xml': pom('<a>' * N + '</a>' * N),
        'many-dependencies': pom('<dependencies>' + ''.join(
            '<dependency><groupId>g</groupId><artifactId>a%d</artifactId><version>1</version></dependency>' % i
            for i in range(300)) + '</dependencies>'),
        'property-chain': pom('<properties>' + ''.join('<p%d>${p%d}</p%d>' % (i, i + 1, i) for i in range(200))
                              + '</properties><dependencies><dependency><groupId>g</groupId><artifactId>b</artifactId>'
                              '<version>${p0}</version></dependency></dependencies>'),
        'doubling': pom('<properties><a0>x</a0>' + ''.join('<a%d>${a%d}${a%d}</a%d>' % (i, i - 1, i - 1, i)
                                                           for i in range(1, 30)) + '</properties><dependencies>'
                        '<dependency><groupId>g</groupId><artifactId>b</artifactId><version>${a29}</version>'
                        '</dependency></dependencies>'),
        'long-version': pom('<dependencies><dependency><groupId>g</groupId><artifactId>b</artifactId><version>'
                            + '1.' * (N // 2) + '0</version></dependency></dependencies>'),
    },
    'metadata': lambda: {
        'many-versions': '<metadata><versioning><versions>' + ''.join(
            '<version>1.%d</version>' % i for i in range(5000)) + '</versions></versioning></metadata>',
        'long-version': '<metadata><versioning><versions><version>' + '1-' * (N // 2)
                        + '1</version></versions></versioning></metadata>',
        'deep-xml': '<metadata>' + '<v>' * N + '</v>' * N + '</metadata>',
    },
    'jvm_index': lambda: {
        'many-versions': 'zulu:21\n{"zulu": {' + ','.join(
            '"21.0.%d": "tgz+https://x/z%d.tgz"' % (i, i) for i in range(5000)) + '}}',
        'deep': 'zulu\n' + '{"a":' * N + '1' + '}' * N,
        'long-id': 'zulu:' + '2' * N + '\n{}',
    },
    'repository': lambda: {
        'long-url': 'https://repo.test/' + 'a/' * N,
        'long-ivy': 'ivy:file:///' + '[organisation]/(' * 1000 + ')' * 1000,
        'many-items': '|'.join(['central'] * 5000),
        'long-user': 'https://' + 'u' * N + ':' + 'p' * N + '@h/',
    },
    'ivy': lambda: {
        'many-dependencies': 'compile->default\n<ivy-module version="2.0"><info organisation="o" module="m" revision="1"/>'
                             '<dependencies>' + ''.join('<dependency org="g" name="a%d" rev="1" conf="compile->default;runtime->*"/>' % i
                                                        for i in range(2000)) + '</dependencies></ivy-module>',
        'long-mapping': ';'.join(['a,b->c(d)'] * 5000) + '\n<ivy-module/>',
        'deep-parts': '(' * N + '[module]' + ')' * N + '\n<ivy-module/>',
        'deep-xml': 'x\n<ivy-module>' + '<a>' * N + '</a>' * N + '</ivy-module>',
        'long-extends': 'compile\n<ivy-module version="2.0"><info organisation="o" module="m" revision="1"/><configurations>'
                        + ''.join('<conf name="c%d" extends="c%d"/>' % (i, i + 1) for i in range(3000))
                        + '</configurations></ivy-module>',
    },
    'listing': lambda: {
        'many-versions': ''.join('<a href="1.%d/">1.%d/</a>\n' % (i, i) for i in range(10000)),
        'many-absolute': ''.join('<a href="https://repo.test/maven2/org/fuzz/a/2.%d/">x</a>' % i for i in range(5000)),
        'long-href': '<a href="' + 'a' * (8 * N) + '/">x</a>',
        'many-references': '<a href="' + '&#x31;' * N + '/">x</a>',
        'many-attributes': '<a ' + 'x=1 ' * N + 'href="1.0/">',
        'open-tags': '<a href="1/' * N,
        'many-duplicates': '<a href="1.0/">1.0</a>' * (N // 2),
    },
    'properties': lambda: {
        'long-value': 'a.host=' + 'x' * N + '\n',
        'many-continuations': 'a.host=h' + '\\\n ' * 5000 + '\n',
        'many-escapes': 'a.password=' + '\\u00e9' * 5000 + '\n',
        'many-entries': ''.join('m%d.from=f\nm%d.to=t\n' % (i, i) for i in range(5000)),
    },
    'version': lambda: {
        'long-version': '1.' * N + '0',
        'long-number': '1' * N + '\n' + '1' * N + '1',
        'many-items': '-a1' * N,
        'long-range': '[' + '1.' * N + '0,)',
        'many-ranges': ','.join(['[1,2]'] * 5000),
    },
}


def main():
    target, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for name, text in SEEDS.get(target, dict)().items():
        with open(os.path.join(folder, 'long-' + name), 'wb') as f:
            f.write(text.encode('utf-8'))


if __name__ == '__main__':
    main()
