"""Checks the pieces of faces split along where a prism stands through them, with shapely.

Input per case: "C name", "K outside|inside", "F n x y ..." (the face's outline), "T n x y ..."
(the prism's base, standing through the face's plane), "A area" (the total area of our pieces).
The pieces kept outside the prism must cover the face less the base, those kept inside the face
and the base in common. Output: "FAIL name: why" lines and a last line "checked N".
"""
import sys

from shapely.geometry import Polygon


def polygon(values):
    n = int(values[0])
    return Polygon([(values[1 + 2 * i], values[2 + 2 * i]) for i in range(n)])


def main():
    out = []
    cases = []
    for line in open(sys.argv[1]).read().splitlines():
        tag, _, rest = line.partition(' ')
        if tag == 'C':
            cases.append({'name': rest})
        elif tag == 'K':
            cases[-1]['keep'] = rest
        elif tag in ('F', 'T'):
            cases[-1][tag] = polygon([float(t) for t in rest.split()])
        elif tag == 'A':
            cases[-1]['area'] = float(rest)
    for c in cases:
        face, base = c['F'], c['T']
        expected = face.difference(base).area if c['keep'] == 'outside' else face.intersection(base).area
        if abs(expected - c['area']) > max(1e-3, 1e-5 * face.area):
            out.append('FAIL %s: the pieces cover %g, shapely %g' % (c['name'], c['area'], expected))
    out.append('checked %d' % len(cases))
    with open(sys.argv[2], 'w') as dst:
        dst.write('\n'.join(out) + '\n')


main()
