#!/usr/bin/env python3
"""Writes the stages' drawn pictures and scene data under assets/Classic (run from the repo root)."""
import colorsys, json, os

ROOT = 'assets/Classic'
PX = 0.06  # world units per picture pixel of the centre


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)


def hexcol(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return '#%02x%02x%02x' % (int(r * 255), int(g * 255), int(b * 255))


def svg(w, h, body):
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{body}</svg>\n'


# ---- the centre ----
COLS = [60, 145, 255, 340]
ROWS = [75, 160, 245, 330, 415]
SITES = [(x, y) for y in ROWS for x in COLS]  # indexes 0..19 (slots 19..38)
RALLY = (200, 205)  # index 20 (slot 39)
GATE = (200, 478)  # index 21 (slot 40, the wall)


def building(item):
    h = (item * 0.137) % 1.0
    wall = hexcol(h, 0.35, 0.85)
    roof = hexcol(h + 0.03, 0.65, 0.6)
    variant = item % 4
    if variant == 0:
        top = '<polygon points="6,30 36,6 66,30" fill="%s" stroke="#3b2a1a" stroke-width="2"/>' % roof
    elif variant == 1:
        top = '<rect x="8" y="10" width="56" height="20" rx="4" fill="%s" stroke="#3b2a1a" stroke-width="2"/>' % roof
    elif variant == 2:
        top = '<path d="M8,30 Q36,0 64,30 Z" fill="%s" stroke="#3b2a1a" stroke-width="2"/>' % roof
    else:
        top = ('<rect x="10" y="14" width="14" height="16" fill="%s" stroke="#3b2a1a" stroke-width="2"/>'
               '<rect x="48" y="14" width="14" height="16" fill="%s" stroke="#3b2a1a" stroke-width="2"/>'
               '<polygon points="22,30 36,8 50,30" fill="%s" stroke="#3b2a1a" stroke-width="2"/>') % (roof, roof, roof)
    body = ('<ellipse cx="36" cy="64" rx="30" ry="6" fill="#000" opacity="0.25"/>'
            f'<rect x="10" y="28" width="52" height="36" rx="3" fill="{wall}" stroke="#3b2a1a" stroke-width="2"/>'
            f'{top}<rect x="30" y="44" width="12" height="20" rx="5" fill="#4a2e18"/>'
            '<rect x="16" y="36" width="9" height="8" fill="#f4e3a1" opacity="0.8"/>'
            '<rect x="47" y="36" width="9" height="8" fill="#f4e3a1" opacity="0.8"/>')
    return svg(72, 72, body)


RAISING = svg(72, 72, (
    '<ellipse cx="36" cy="64" rx="30" ry="6" fill="#000" opacity="0.2"/>'
    '<rect x="12" y="40" width="48" height="24" fill="#c9a66b" stroke="#5a3d1e" stroke-width="2"/>'
    '<g stroke="#7a5230" stroke-width="3"><line x1="12" y1="64" x2="12" y2="16"/><line x1="60" y1="64" x2="60" y2="16"/>'
    '<line x1="36" y1="64" x2="36" y2="12"/><line x1="10" y1="28" x2="62" y2="28"/><line x1="12" y1="40" x2="60" y2="18"/></g>'))

SITE = svg(72, 72, (
    '<ellipse cx="36" cy="44" rx="30" ry="20" fill="#b08a58" opacity="0.55" stroke="#6e5132" '
    'stroke-width="2" stroke-dasharray="6 4"/><circle cx="26" cy="40" r="3" fill="#6e5132"/>'
    '<circle cx="46" cy="48" r="2.5" fill="#6e5132"/>'))

RALLY_LOOKS = [
    svg(60, 72, '<ellipse cx="30" cy="64" rx="26" ry="6" fill="#000" opacity="0.25"/>'
        '<circle cx="30" cy="50" r="18" fill="#d8c08a" stroke="#5a3d1e" stroke-width="2"/>'
        '<line x1="30" y1="52" x2="30" y2="8" stroke="#4a2e18" stroke-width="3"/>'),
    svg(60, 72, '<circle cx="30" cy="50" r="18" fill="#c9a66b" stroke="#5a3d1e" stroke-width="2" stroke-dasharray="5 3"/>'
        '<line x1="14" y1="60" x2="46" y2="36" stroke="#7a5230" stroke-width="3"/>'),
    svg(60, 72, '<ellipse cx="30" cy="50" rx="22" ry="14" fill="#b08a58" opacity="0.5" stroke="#6e5132" '
        'stroke-width="2" stroke-dasharray="6 4"/>'),
]
FLAG = svg(24, 16, '<polygon points="0,0 24,6 0,14" fill="#c0392b" stroke="#5a1a12" stroke-width="1.5"/>')


def wonder(stage):
    tiers = ''.join(
        f'<rect x="{10 + i * 8}" y="{84 - (i + 1) * 14}" width="{76 - i * 16}" height="14" fill="{hexcol(0.12, 0.3 + i * 0.1, 0.95 - i * 0.07)}" stroke="#5a3d1e" stroke-width="2"/>'
        for i in range(stage + 1))
    return svg(96, 96, '<ellipse cx="48" cy="88" rx="42" ry="7" fill="#000" opacity="0.25"/>' + tiers +
               ('<circle cx="48" cy="10" r="7" fill="#ffd54a" stroke="#8a6d1e" stroke-width="2"/>' if stage == 4 else ''))


LEVEL_MARK = svg(40, 40, '<circle cx="20" cy="20" r="18" fill="#3b2a1a" stroke="#f0c75e" stroke-width="3"/>'
                 '<circle cx="20" cy="20" r="13" fill="#5b4327"/>')

WALLS = {  # ground id -> (stroke colour, width, dash, tower colour)
    0: None,
    1: ('#7d6a4f', 10, '', '#6b5a42'),
    11: ('#8b5a2b', 12, '14 4', '#6d4420'),
    12: ('#9e9e9e', 14, '', '#7c7c7c'),
    16: ('#c2a46a', 10, '20 6', '#a58850'),
    17: ('#5f7f4f', 12, '8 4', '#4a663c'),
    18: ('#a0522d', 12, '', '#7f3f22'),
    19: ('#6f6aa8', 12, '16 5', '#57538a'),
}


def ground(gid):
    body = ('<rect width="400" height="500" fill="#8fb35b"/>'
            '<ellipse cx="200" cy="250" rx="185" ry="235" fill="#c9b07a"/>'
            '<ellipse cx="200" cy="250" rx="150" ry="200" fill="#d8c48f"/>'
            '<path d="M200,480 L200,250 M40,245 L360,245 M200,250 L60,75 M200,250 L340,75" '
            'stroke="#bfa36a" stroke-width="16" stroke-linecap="round" opacity="0.7"/>'
            '<circle cx="200" cy="205" r="38" fill="#e3d3a3" stroke="#bfa36a" stroke-width="4"/>')
    w = WALLS[gid]
    if w:
        colour, width, dash, tower = w
        dashattr = f' stroke-dasharray="{dash}"' if dash else ''
        body += (f'<ellipse cx="200" cy="250" rx="188" ry="238" fill="none" stroke="{colour}" '
                 f'stroke-width="{width}"{dashattr}/>')
        for (tx, ty) in [(200, 12), (12, 250), (388, 250), (68, 82), (332, 82), (68, 418), (332, 418)]:
            body += f'<circle cx="{tx}" cy="{ty}" r="{width}" fill="{tower}" stroke="#3b2a1a" stroke-width="2"/>'
        body += (f'<rect x="178" y="470" width="44" height="24" rx="4" fill="{tower}" stroke="#3b2a1a" stroke-width="2"/>'
                 '<rect x="190" y="476" width="20" height="18" fill="#3b2a1a"/>')
    return svg(400, 500, body)


def world(px, py):
    return [round((px - 200) * PX, 4), 0, round((250 - py) * PX, 4)]


def picture(path, w, h, lift=0.0, order=0, name='Picture', offset=(0, 0)):
    return {'name': name, 'position': [offset[0], lift, offset[1]], 'rotation': [90, 0, 0],
            'scale': [round(w * PX, 4), round(h * PX, 4), 1], 'quad': {'picture': path, 'order': order}}


def make_centre():
    base = ROOT + '/centre'
    items = list(range(5, 46))
    for item in items:
        write(f'{base}/building-{item}.svg', building(item))
    write(f'{base}/raising.svg', RAISING)
    write(f'{base}/site.svg', SITE)
    for m, look in enumerate(RALLY_LOOKS):
        write(f'{base}/rally-{m}.svg', look)
    write(f'{base}/flag.svg', FLAG)
    for k in range(5):
        write(f'{base}/wonder-{k}.svg', wonder(k))
    write(f'{base}/level-mark.svg', LEVEL_MARK)
    for gid in WALLS:
        write(f'{base}/ground-{gid}.svg', ground(gid))

    # The picture's foot stands on the slot point: the quad's middle sits half its depth behind.
    def look(name, path, w=72, h=72, extra=None):
        node = {'name': name, 'children': [picture(path, w, h, lift=0.02, offset=(0, round(h * PX / 2 - 0.3, 4)))]}
        if extra:
            node['children'].append(extra)
        return node

    templates = [look('site', 'Classic/centre/site')]
    templates += [look(f'building-{i}', f'Classic/centre/building-{i}') for i in items]
    templates.append(look('raising', 'Classic/centre/raising'))
    for m in range(3):
        flag = picture('Classic/centre/flag', 24, 16, lift=0.03, name='Flag', offset=(0.75, 3.6)) if m == 0 else None
        templates.append(look(f'rally-{m}', f'Classic/centre/rally-{m}', 60, 72, flag))
    for k in range(5):
        templates.append(look(f'wonder-{k}', f'Classic/centre/wonder-{k}', 96, 96))
    templates.append({'name': 'work', 'effect': {'loop': True, 'radius': 1.4, 'colour': [1, 0.82, 0.4, 0.8]}})

    slots = []
    points = SITES + [RALLY, GATE]
    for i, (x, y) in enumerate(points):
        slots.append({'name': str(19 + i), 'position': world(x, y)})
    # Hit areas in picture pixels: from the slot point (the level mark) to the middle of the
    # picture, and the picture's size.
    hit_from = [[0, -30]] * 20 + [[0, -30], [0, -8]]
    hit_size = [[72, 72]] * 20 + [[60, 72], [96, 40]]
    root = {'name': 'centre', 'children': [
        {'name': 'ground', 'position': [0, 0, 0], 'rotation': [90, 0, 0],
         'scale': [round(400 * PX, 4), round(500 * PX, 4), 1],
         'quad': {'picture': 'Classic/centre/ground-0', 'order': 0}},
        {'name': 'slots', 'children': slots},
        {'name': 'burst', 'effect': {'loop': False, 'duration': 1.2, 'radius': 3, 'colour': [1, 0.9, 0.45, 1],
                                     'order': 3000}},
    ]}
    # Draw ranks: the back rows first.
    order = [1 + ROWS.index(y) for (x, y) in SITES] + [3, 0]
    values = {
        'slots': [f'slots/{19 + i}' for i in range(len(points))],
        'paintedPitch': 90, 'paintedView': [24, 30], 'paintedMiddle': [0, 0, 0],
        'reach': 8, 'lift': 1.2, 'front': 0.5,
        'burst': 'burst', 'work': 'work',
        'buildings': [None] * 5 + [f'building-{i}' for i in items],
        'raising': [None] * 5 + ['raising'] * len(items),
        'site': 'site', 'rally': ['rally-0', 'rally-1', 'rally-2'],
        'wonder': [f'wonder-{k}' for k in range(5)],
        'classicOrder': order, 'classicWonderOrder': 20,
        'classicGround': 'ground',
        'grounds': [f'Classic/centre/ground-{g}' for g in WALLS],
        'groundIds': list(WALLS),
        'classicPixel': PX, 'levelMark': 'Classic/centre/level-mark',
        'classicHitFromLevel': hit_from, 'classicHitSize': hit_size,
    }
    write(f'{ROOT}/stages/centre.json', json.dumps({'root': root, 'templates': templates, 'values': values},
                                                    ensure_ascii=False, indent=1) + '\n')


# ---- the world map ----
STEP = 2.2
REL_COLOURS = ['#2f7de1', '#2bb3a3', '#d64534', '#35a84a', '#8a8a8a']  # own, pact, war, ally, other
IMAGES = range(0, 13)


def oasis(image):
    h = 0.52 + 0.03 * (image % 5)
    palms = ''.join(f'<circle cx="{20 + (i * 23) % 60}" cy="{22 + (i * 37) % 50}" r="7" fill="#3f8f3a"/>'
                    for i in range(1 + image % 4))
    return svg(100, 100, f'<ellipse cx="52" cy="56" rx="34" ry="24" fill="{hexcol(h, 0.6, 0.85)}" stroke="#2b6f8f" '
               f'stroke-width="3"/>{palms}')


def valley(image):
    h = 0.18 + 0.02 * (image % 6)
    rows = ''.join(f'<rect x="10" y="{12 + i * 16}" width="80" height="9" rx="3" fill="{hexcol(h + i * 0.01, 0.55, 0.7)}"/>'
                   for i in range(5))
    return svg(100, 100, rows + f'<circle cx="{20 + image * 5 % 60}" cy="80" r="6" fill="#6b4a2a"/>')


def village(size, code):
    colour = REL_COLOURS[code]
    houses = [(50, 52)] + [(30, 36), (70, 40), (36, 72), (68, 70)][:size + 1]
    body = ''.join(f'<rect x="{x - 9}" y="{y - 7}" width="18" height="14" fill="#e8d9b0" stroke="#3b2a1a" stroke-width="2"/>'
                   f'<polygon points="{x - 11},{y - 7} {x},{y - 17} {x + 11},{y - 7}" fill="{colour}" stroke="#3b2a1a" stroke-width="2"/>'
                   for (x, y) in houses)
    return svg(100, 100, f'<circle cx="50" cy="52" r="44" fill="{colour}" opacity="0.18"/>' + body)


WONDER_VILLAGE = svg(100, 100, '<circle cx="50" cy="52" r="44" fill="#ffd54a" opacity="0.3"/>'
                     '<polygon points="20,80 50,14 80,80" fill="#e8c66a" stroke="#5a3d1e" stroke-width="3"/>'
                     '<circle cx="50" cy="14" r="6" fill="#ffd54a" stroke="#8a6d1e" stroke-width="2"/>')
MAP_GROUND = svg(462, 462, '<rect width="462" height="462" fill="#9cbc63"/>' + ''.join(
    f'<line x1="{i * 22}" y1="0" x2="{i * 22}" y2="462" stroke="#88a954" stroke-width="1"/>'
    f'<line x1="0" y1="{i * 22}" x2="462" y2="{i * 22}" stroke="#88a954" stroke-width="1"/>' for i in range(1, 21)))
HEAD = svg(40, 40, '<circle cx="20" cy="20" r="18" fill="#ffffff" stroke="#3b2a1a" stroke-width="3"/>')
PULSE = svg(80, 80, '<circle cx="40" cy="40" r="34" fill="none" stroke="#ffffff" stroke-width="7"/>')
TRAIL = svg(32, 8, '<rect width="20" height="8" fill="#ffffff"/>')
SWORDS = svg(48, 48, '<g stroke="#2b2b2b" stroke-width="5" stroke-linecap="round"><line x1="10" y1="10" x2="38" y2="38"/>'
             '<line x1="38" y1="10" x2="10" y2="38"/></g><g stroke="#d9d9d9" stroke-width="3" stroke-linecap="round">'
             '<line x1="10" y1="10" x2="34" y2="34"/><line x1="38" y1="10" x2="14" y2="34"/></g>')
SHIELD = svg(48, 48, '<path d="M24,4 L42,10 L40,28 Q36,40 24,45 Q12,40 8,28 L6,10 Z" fill="#3a6fb0" stroke="#1e3558" '
             'stroke-width="3"/><path d="M24,10 L24,40" stroke="#f0c75e" stroke-width="3"/>')
TRIBE_MARKS = ['#b03a2e', '#2e7d32', '#1565c0', '#6d4c41', '#8e24aa']


def make_map():
    base = ROOT + '/map'
    write(f'{base}/ground.svg', MAP_GROUND)
    write(f'{base}/head.svg', HEAD)
    write(f'{base}/pulse.svg', PULSE)
    write(f'{base}/trail.svg', TRAIL)
    write(f'{base}/o99.svg', WONDER_VILLAGE)
    names = []
    for i in IMAGES:
        write(f'{base}/o{i}.svg', oasis(i))
        write(f'{base}/t{i}.svg', valley(i))
        names += [f'o{i}', f't{i}']
    for size in range(4):
        for code in range(5):
            write(f'{base}/d{size}{code}.svg', village(size, code))
            names.append(f'd{size}{code}')
    names.append('o99')
    write('assets/Kavrolin/Icons/swords.svg', SWORDS)
    write('assets/Kavrolin/Icons/shield.svg', SHIELD)
    for t, colour in enumerate(TRIBE_MARKS, start=1):
        write(f'{ROOT}/march-tribe-{t}.svg', svg(48, 48, f'<circle cx="24" cy="24" r="21" fill="{colour}" stroke="#f0c75e" '
                                               f'stroke-width="3"/><text x="24" y="32" font-size="22" text-anchor="middle" '
                                               f'fill="#ffffff" font-family="sans-serif">{t}</text>'))

    def flat(path, size, name='Picture'):
        return {'name': name, 'rotation': [90, 0, 0], 'scale': [size, size, 1], 'quad': {'picture': path}}

    templates = [{'name': n, 'children': [flat(f'Classic/map/{n}', STEP)]} for n in names]
    templates.append({'name': 'head', 'children': [flat('Classic/map/head', 0.5, 'Body')]})
    ring = flat('Classic/map/pulse', 2.0, 'Ring')
    ring['quad']['order'] = 2980  # over the cells, under the trails
    templates.append({'name': 'pulse', 'children': [ring]})
    tiles = []
    for index in range(441):
        dx, dy = index // 21 - 10, index % 21 - 10
        tiles.append({'name': str(index), 'position': [round(dx * STEP, 4), 0, round(dy * STEP, 4)]})
    ground = flat('Classic/map/ground', round(21 * STEP, 4), 'Ground')
    ground['quad']['order'] = 0
    root = {'name': 'map', 'children': [{'name': 'board', 'children': [ground, {'name': 'tiles', 'children': tiles}]}]}
    values = {'board': 'board', 'tiles': 'board/tiles', 'trail': {'picture': 'Classic/map/trail'},
              'head': 'head', 'pulse': 'pulse', 'paintedPitch': 90, 'paintedYaw': 0,
              'classicNames': names, 'classicLooks': names}
    write(f'{ROOT}/stages/map.json', json.dumps({'root': root, 'templates': templates, 'values': values},
                                                 ensure_ascii=False, indent=1) + '\n')


# ---- the fields ----
FPX = 0.095  # world units per picture pixel of the fields
KINDS = {  # item id -> (name, ground colour, detail colour)
    1: ('wood', '#5d8a3a', '#2f5a22'),
    2: ('clay', '#c98a4e', '#8a4f25'),
    3: ('iron', '#8e9aa3', '#4c565e'),
    4: ('crop', '#d9c25a', '#9a8425'),
}
LAYS = {1: 0.30, 2: 0.27, 3: 0.33, 4: 0.25, 5: 0.36, 6: 0.29, 99: 0.22}  # layout id -> grass hue


def field_picture(kind, tier):
    name, ground, detail = KINDS[kind]
    body = (f'<ellipse cx="32" cy="36" rx="30" ry="24" fill="{ground}" stroke="#3b2a1a" stroke-width="2"/>')
    count = 2 + 2 * tier
    for i in range(count):
        x = 14 + (i * 37) % 38
        y = 24 + (i * 23) % 22
        if kind == 1:  # trees
            body += (f'<rect x="{x - 1.5}" y="{y}" width="3" height="7" fill="#5a3a1c"/>'
                     f'<circle cx="{x}" cy="{y - 2}" r="{4 + tier}" fill="{detail}" stroke="#1f3a16" stroke-width="1"/>')
        elif kind == 2:  # clay mounds
            body += f'<ellipse cx="{x}" cy="{y + 2}" rx="{4 + tier}" ry="{3 + tier * 0.6}" fill="{detail}"/>'
        elif kind == 3:  # rocks
            body += (f'<polygon points="{x - 5 - tier},{y + 5} {x},{y - 4 - tier} {x + 5 + tier},{y + 5}" '
                     f'fill="{detail}" stroke="#2b3136" stroke-width="1"/>')
        else:  # wheat rows
            body += (f'<line x1="{x - 6}" y1="{y + 3}" x2="{x + 6}" y2="{y + 3}" stroke="{detail}" '
                     f'stroke-width="{1.5 + tier}" stroke-linecap="round"/>')
    if tier == 3:
        body += '<circle cx="52" cy="18" r="5" fill="#f0c75e" stroke="#7a5a1e" stroke-width="1.5"/>'
    return svg(64, 64, body)


def lay_picture(lid, hue):
    grass = hexcol(hue, 0.45, 0.62)
    dark = hexcol(hue, 0.5, 0.5)
    body = f'<rect width="380" height="460" fill="{grass}"/>'
    for i in range(40):
        x = (i * 97) % 380
        y = (i * 61) % 460
        body += f'<circle cx="{x}" cy="{y}" r="{6 + i % 9}" fill="{dark}" opacity="0.35"/>'
    if lid != 99:
        for (x, z) in FIELD_POINTS:
            px, py = 190 + x / FPX, 230 - z / FPX
            body += f'<ellipse cx="{px:.1f}" cy="{py:.1f}" rx="36" ry="30" fill="#6f5836" opacity="0.35"/>'
        body += ('<path d="M190,230 L190,440 M190,230 L40,120 M190,230 L340,120 M190,230 L60,400 M190,230 L320,400" '
                 'stroke="#c9b07a" stroke-width="10" stroke-linecap="round" opacity="0.55"/>')
    else:
        body += ''.join(f'<polygon points="{x - 18},{y + 14} {x},{y - 16} {x + 18},{y + 14}" fill="#2f5a22" opacity="0.8"/>'
                        for (x, y) in [(60, 80), (300, 90), (120, 360), (280, 380), (200, 140), (80, 250), (320, 260)])
    return svg(380, 460, body)


def level_picture(level):
    return svg(34, 24, '<rect x="1" y="1" width="32" height="22" rx="11" fill="#3b2a1a" stroke="#f0c75e" stroke-width="2"/>'
               f'<text x="17" y="17.5" font-size="15" font-weight="bold" text-anchor="middle" fill="#ffffff" '
               f'font-family="sans-serif">{level}</text>')


VILLAGE_PIECE = svg(96, 96, ''.join(
    f'<rect x="{x - 10}" y="{y - 8}" width="20" height="16" fill="#e8d9b0" stroke="#3b2a1a" stroke-width="2"/>'
    f'<polygon points="{x - 12},{y - 8} {x},{y - 19} {x + 12},{y - 8}" fill="#b5523b" stroke="#3b2a1a" stroke-width="2"/>'
    for (x, y) in [(48, 40), (26, 56), (70, 56), (38, 78), (62, 78)]) +
    '<circle cx="48" cy="60" r="44" fill="none" stroke="#8b5a2b" stroke-width="4" stroke-dasharray="10 6"/>')

CLOUDS = svg(256, 256, '<defs><radialGradient id="c" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#ffffff" stop-opacity="0.55"/>'
             '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient></defs>' + ''.join(
                 f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{ry}" fill="url(#c)"/>'
                 for (x, y, rx, ry) in [(60, 60, 46, 26), (90, 70, 38, 22), (180, 170, 52, 28), (150, 180, 34, 20),
                                        (200, 60, 28, 16), (60, 200, 30, 18)]))

# Eighteen fields in two rings around the village: twelve outside, six inside (x, z on the floor).
import math
FIELD_POINTS = ([(round(12.0 * math.sin(2 * math.pi * i / 12), 3), round(14.6 * math.cos(2 * math.pi * i / 12), 3))
                 for i in range(12)] +
                [(round(6.2 * math.sin(2 * math.pi * i / 6), 3), round(7.4 * math.cos(2 * math.pi * i / 6), 3))
                 for i in range(6)])


def make_fields():
    base = ROOT + '/fields'
    for kind in KINDS:
        for tier in (1, 2, 3):
            write(f'{base}/{KINDS[kind][0]}-{tier}.svg', field_picture(kind, tier))
    for lid, hue in LAYS.items():
        write(f'{base}/lay-{lid}.svg', lay_picture(lid, hue))
    for level in range(1, 26):
        write(f'{base}/level-{level}.svg', level_picture(level))
    write(f'{base}/village.svg', VILLAGE_PIECE)
    icons = 'assets/Kavrolin/Icons'
    write(f'{icons}/ring-ready.svg', svg(64, 64, '<circle cx="32" cy="32" r="29" fill="none" stroke="#7ddc6a" '
                                          'stroke-width="1.5" opacity="0.7"/><circle cx="53" cy="11" r="9" fill="#3f9b35" '
                                          'stroke="#ffffff" stroke-width="2"/><path d="M53,5 L58,12 L55,12 L55,17 L51,17 '
                                          'L51,12 L48,12 Z" fill="#ffffff"/>'))
    write(f'{icons}/ring-upgrading.svg', svg(64, 64, '<circle cx="32" cy="32" r="28" fill="none" stroke="#f0a030" '
                                              'stroke-width="2.5" stroke-dasharray="9 5" opacity="0.95"/>'))
    write(f'{icons}/up.svg', svg(48, 48, '<path d="M24,6 L42,26 L31,26 L31,42 L17,42 L17,26 L6,26 Z" fill="#ffffff" '
                                  'stroke="#1e4a22" stroke-width="2" stroke-linejoin="round"/>'))
    write(f'{icons}/enter.svg', svg(48, 48, '<path d="M8,42 L8,18 L24,6 L40,18 L40,42 Z" fill="none" stroke="#ffffff" '
                                     'stroke-width="4" stroke-linejoin="round"/><rect x="19" y="26" width="10" height="16" '
                                     'fill="#ffffff"/>'))
    write(f'{icons}/plus.svg', svg(48, 48, '<path d="M20,8 L28,8 L28,20 L40,20 L40,28 L28,28 L28,40 L20,40 L20,28 '
                                    'L8,28 L8,20 L20,20 Z" fill="#f5eddb"/>'))
    write(f'{icons}/minus.svg', svg(48, 48, '<rect x="8" y="20" width="32" height="8" fill="#f5eddb"/>'))
    write(f'{icons}/bolt.svg', svg(48, 48, '<path d="M28,4 L10,28 L22,28 L18,44 L38,18 L26,18 Z" fill="#fff3b0" '
                                    'stroke="#5a3d00" stroke-width="2" stroke-linejoin="round"/>'))
    write(f'{base}/clouds.svg', CLOUDS)

    def quad(path, w, h, order=0, name='Picture', lift=0.0, offset=(0, 0)):
        return {'name': name, 'position': [offset[0], lift, offset[1]], 'rotation': [90, 0, 0],
                'scale': [w, h, 1], 'quad': {'picture': path, 'order': order}}

    size = round(64 * FPX, 4)
    slots = []
    for i, (x, z) in enumerate(FIELD_POINTS):
        kinds = []
        for kind in KINDS:
            tiers = [{'name': f'Tier{t}', 'active': t == 3,
                      'children': [quad(f'Classic/fields/{KINDS[kind][0]}-{t}', size, size, lift=0.02)]}
                     for t in (1, 2, 3)]
            kinds.append({'name': f'Kind{kind}', 'active': False, 'children': tiers})
        slots.append({'name': str(i + 1), 'position': [x, 0, z], 'children': kinds})
    ground_w, ground_h = round(380 * FPX, 4), round(460 * FPX, 4)
    root = {'name': 'fields', 'children': [
        quad('Classic/fields/lay-1', ground_w, ground_h, name='ground'),
        {'name': 'slots', 'children': slots},
        {'name': 'village', 'position': [0, 0, 0], 'children': [
            quad('Classic/fields/village', round(96 * FPX, 4), round(96 * FPX, 4), order=1000, lift=0.02)]},
        {'name': 'clouds', 'position': [0, 0.5, 0], 'rotation': [90, 0, 0], 'scale': [ground_w, ground_h, 1],
         'quad': {'picture': 'Classic/fields/clouds', 'order': 2500}},
        {'name': 'burst', 'effect': {'loop': False, 'duration': 1.2, 'radius': 3, 'colour': [1, 0.9, 0.45, 1],
                                     'order': 3000}},
    ]}
    templates = [{'name': 'work', 'effect': {'loop': True, 'radius': 1.6, 'colour': [1, 0.82, 0.4, 0.8]}}]
    values = {
        'slots': [f'slots/{i + 1}' for i in range(len(FIELD_POINTS))],
        'paintedPitch': 90, 'paintedView': [30, 36], 'paintedMiddle': [0, 0, 0],
        'reach': 9, 'lift': 1.2, 'front': 0.5, 'burst': 'burst', 'work': 'work',
        'centreSign': [0, 0.35, -2.4], 'classicGround': 'ground',
        'lays': [f'Classic/fields/lay-{lid}' for lid in LAYS], 'layIds': list(LAYS),
        'levelBadges': [f'Classic/fields/level-{level}' for level in range(1, 26)],
        'classicPixel': FPX, 'centrePiece': 'village', 'clouds': 'clouds',
        'cloudTiling': [2, 2, 0, 0], 'wind': [0.006, 0.0025],
    }
    write(f'{ROOT}/stages/fields.json', json.dumps({'root': root, 'templates': templates, 'values': values},
                                                    ensure_ascii=False, indent=1) + '\n')


if __name__ == '__main__':
    make_centre()
    make_map()
    make_fields()
