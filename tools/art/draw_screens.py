#!/usr/bin/env python3
"""Draws the nine screens of Lantern #3 and writes them as ANSI art.

Usage: draw_screens.py OUTPUT_DIR

Each screen is painted on an 80x25 grid of (character, attribute) cells and
written the way an ANSI editor saves it: code page 437 bytes, SGR colours,
cursor-forward runs over empty cells, CR LF after a row that ends early, and a
SAUCE record. The .ans files are the sources the build converts; run this
script again only to redraw them.
"""

import os
import struct
import sys

COLUMNS, ROWS = 80, 25
BLANK = (' ', 0x07)

# Text-mode colours.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARKGREY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, PINK, YELLOW, WHITE = range(8, 16)

# Attribute colour to SGR colour number (text mode keeps blue in bit 0).
SGR_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7]

ART_DATE = '19970314'
GROUP = 'Lantern'
ARTIST = 'Sable'


def attr(fg, bg=BLACK):
    assert 0 <= fg < 16 and 0 <= bg < 8, 'a background takes the eight dark colours only'
    return (bg << 4) | fg


class Screen:
    """One 80x25 screen; positions are 1-based (column, row)."""

    def __init__(self, title):
        self.title = title
        self.cells = [[BLANK] * COLUMNS for _ in range(ROWS)]
        self.reserved = []

    def reserve(self, c1, r1, c2, r2):
        """Marks an area the program draws over; nothing may be painted there."""
        self.reserved.append((c1, r1, c2, r2))

    def put(self, col, row, text, a):
        for i, ch in enumerate(text):
            c = col + i
            if 1 <= c <= COLUMNS and 1 <= row <= ROWS:
                for (c1, r1, c2, r2) in self.reserved:
                    if c1 <= c <= c2 and r1 <= row <= r2 and ch != ' ':
                        raise SystemExit(f'{self.title}: drawing into a reserved cell at ({c}, {row})')
                self.cells[row - 1][c - 1] = (ch, a)

    def center(self, row, text, a, left=1, right=COLUMNS):
        self.put(left + (right - left + 1 - len(text)) // 2, row, text, a)

    def fill(self, c1, r1, c2, r2, ch, a):
        for row in range(r1, r2 + 1):
            self.put(c1, row, ch * (c2 - c1 + 1), a)

    def box(self, c1, r1, c2, r2, a, double=True):
        h, v, tl, tr, bl, br = ('═', '║', '╔', '╗', '╚', '╝') if double else ('─', '│', '┌', '┐', '└', '┘')
        self.put(c1, r1, tl + h * (c2 - c1 - 1) + tr, a)
        self.put(c1, r2, bl + h * (c2 - c1 - 1) + br, a)
        for row in range(r1 + 1, r2):
            self.put(c1, row, v, a)
            self.put(c2, row, v, a)

    def check_reserved(self):
        for (c1, r1, c2, r2) in self.reserved:
            for row in range(r1, r2 + 1):
                for col in range(c1, c2 + 1):
                    if self.cells[row - 1][col - 1] != BLANK and self.cells[row - 1][col - 1][0] != ' ':
                        raise SystemExit(f'{self.title}: reserved cell ({col}, {row}) is not blank')
                    self.cells[row - 1][col - 1] = BLANK


# ---------------------------------------------------------------------------
# Lettering

BIG_FONT = {
    'L': ['██    ', '██    ', '██    ', '██    ', '██████'],
    'A': [' █████ ', '██   ██', '███████', '██   ██', '██   ██'],
    'N': ['███  ██', '████ ██', '██ ████', '██  ███', '██   ██'],
    'T': ['██████', '  ██  ', '  ██  ', '  ██  ', '  ██  '],
    'E': ['██████', '██    ', '█████ ', '██    ', '██████'],
    'R': ['██████ ', '██   ██', '██████ ', '██  ██ ', '██   ██'],
    'I': ['██', '██', '██', '██', '██'],
    'C': [' █████', '██    ', '██    ', '██    ', ' █████'],
    'S': [' █████', '██    ', ' ████ ', '    ██', '█████ '],
    'H': ['██  ██', '██  ██', '██████', '██  ██', '██  ██'],
    'K': ['██  ██', '██ ██ ', '████  ', '██ ██ ', '██  ██'],
    'Y': ['██  ██', '██  ██', ' ████ ', '  ██  ', '  ██  '],
    'P': ['██████ ', '██   ██', '██████ ', '██     ', '██     '],
    'M': ['██   ██', '███ ███', '██ █ ██', '██   ██', '██   ██'],
    'B': ['██████ ', '██   ██', '██████ ', '██   ██', '██████ '],
    'G': [' █████ ', '██     ', '██  ███', '██   ██', ' █████ '],
    'U': ['██   ██', '██   ██', '██   ██', '██   ██', ' █████ '],
    'O': [' █████ ', '██   ██', '██   ██', '██   ██', ' █████ '],
    '#': [' ██ ██ ', '███████', ' ██ ██ ', '███████', ' ██ ██ '],
    '3': ['█████ ', '    ██', ' ████ ', '    ██', '█████ '],
    ' ': ['   '] * 5,
}

# The glow of the logo: bright at the top, embers at the foot.
BIG_SHADES = [
    ('█', attr(YELLOW)),
    ('█', attr(YELLOW)),
    ('▓', attr(YELLOW, BROWN)),
    ('▒', attr(YELLOW, BROWN)),
    ('▓', attr(BROWN, RED)),
]
SHADOW = ('░', attr(DARKGREY))


def big_width(word):
    return sum(len(BIG_FONT[ch][0]) for ch in word) + len(word) - 1


def big_word(screen, col, row, word, shades=BIG_SHADES):
    """Block letters five rows high with a shaded fill and a drop shadow."""
    pixels = set()
    x = col
    for ch in word:
        glyph = BIG_FONT[ch]
        for dy, line in enumerate(glyph):
            for dx, cell in enumerate(line):
                if cell != ' ':
                    pixels.add((x + dx, row + dy))
        x += len(glyph[0]) + 1
    for (px, py) in pixels:
        shadow = (px + 1, py + 1)
        if shadow not in pixels:
            screen.put(shadow[0], shadow[1], SHADOW[0], SHADOW[1])
    for (px, py) in pixels:
        ch, a = shades[py - row]
        screen.put(px, py, ch, a)


SMALL_FONT = {
    'L': ['█  ', '█  ', '▀▀▀'],
    'A': ['▄▀▄', '█▀█', '▀ ▀'],
    'N': ['█▄ █', '█ ▀█', '▀  ▀'],
    'T': ['▀█▀', ' █ ', ' ▀ '],
    'E': ['█▀▀', '█▀ ', '▀▀▀'],
    'R': ['█▀▄', '█▀▄', '▀ ▀'],
    '3': ['▀▀▀█', ' ▀▀█', '▀▀▀▀'],
}


def small_width(word):
    return sum(len(SMALL_FONT[ch][0]) for ch in word) + len(word) - 1


def small_word(screen, col, row, word, colours=(YELLOW, YELLOW, BROWN)):
    """Block letters three rows high, one colour per row."""
    x = col
    for ch in word:
        glyph = SMALL_FONT[ch]
        for dy, line in enumerate(glyph):
            for dx, cell in enumerate(line):
                if cell != ' ':
                    screen.put(x + dx, row + dy, cell, attr(colours[dy]))
        x += len(glyph[0]) + 1


def small_logo(screen, col, row):
    """The masthead: the name in yellow, the issue number in red."""
    small_word(screen, col, row, 'LANTERN')
    small_word(screen, col + small_width('LANTERN') + 2, row, '3', (LIGHTRED, LIGHTRED, RED))


def lantern(screen, col, row):
    """A hanging lantern, lit: col, row is the top left of its 11x9 box."""
    metal = attr(BROWN)
    dark = attr(DARKGREY)
    screen.put(col + 5, row, '°', dark)
    screen.put(col + 4, row + 1, '▄█▄', metal)
    screen.put(col + 1, row + 2, '▄▄█████▄▄', metal)
    edge = ('▒', attr(BROWN, RED))
    warm = ('▒', attr(YELLOW, BROWN))
    bright = ('▓', attr(YELLOW, BROWN))
    light = ('█', attr(YELLOW))
    flame = ('█', attr(WHITE))
    side = [('▐', metal)], [('▌', metal)]
    glass = [
        side[0] + [edge, warm, bright, light, bright, warm, edge] + side[1],
        side[0] + [edge, bright, light, flame, light, bright, edge] + side[1],
        side[0] + [edge, warm, bright, light, bright, warm, edge] + side[1],
    ]
    for dy, cells in enumerate(glass):
        for dx, (ch, a) in enumerate(cells):
            screen.put(col + 1 + dx, row + 3 + dy, ch, a)
    screen.put(col + 1, row + 6, '▀▀█████▀▀', metal)
    screen.put(col, row + 7, '░▒▓█████▓▒░', attr(BROWN))
    screen.put(col + 2, row + 8, '░ ░ ░ ░', dark)


def glow_rule(screen, row, c1=1, c2=COLUMNS):
    """A shaded rule that brightens towards the middle."""
    width = c2 - c1 + 1
    ramp = ['░', '▒', '▓', '█']
    for i in range(width):
        edge = min(i, width - 1 - i)
        ch = ramp[min(3, edge * 4 // max(1, width // 4))]
        colour = RED if edge < width // 8 else (BROWN if edge < width // 4 else YELLOW)
        screen.put(c1 + i, row, ch, attr(colour))


def page_frame(screen, heading):
    """The frame every help page and the member list share."""
    screen.box(1, 1, 80, 25, attr(BROWN))
    small_logo(screen, 4, 2)
    screen.put(44, 3, heading, attr(WHITE))
    screen.put(44, 4, '─' * len(heading), attr(RED))
    screen.put(1, 6, '╟' + '─' * 78 + '╢', attr(BROWN))


def key_rows(screen, row, rows):
    """A table of key names and what they do, one pair a row."""
    for keys, meaning in rows:
        screen.put(6, row, keys, attr(YELLOW))
        screen.put(24, row, meaning, attr(GREY))
        row += 1
    return row


def hints(screen, row, pairs):
    """A row of key hints: the key in yellow, what it does in dark grey."""
    col = 3
    for keys, meaning in pairs:
        screen.put(col, row, keys, attr(YELLOW))
        screen.put(col + len(keys) + 1, row, meaning, attr(DARKGREY))
        col += len(keys) + len(meaning) + 4


def closing_note(screen, text):
    screen.put(1, 22, '╟' + '─' * 78 + '╢', attr(BROWN))
    screen.center(23, text, attr(WHITE, RED), 2, 79)


# ---------------------------------------------------------------------------
# The nine screens

def title_screen():
    s = Screen('title')
    s.box(1, 1, 80, 24, attr(BROWN))
    logo = 'LANTERN'
    big_word(s, 1 + (80 - big_width(logo)) // 2, 3, logo)
    s.center(10, '▄▄▄▄▄▄▄▄  i s s u e   # 3  ▄▄▄▄▄▄▄▄', attr(YELLOW))
    s.center(11, 'a text-mode magazine of the ANSI art scene', attr(GREY))
    glow_rule(s, 13, 3, 78)
    credits = [
        ('editor', 'Wren'),
        ('code and palette', 'Mirth'),
        ('art and screens', 'Sable'),
        ('reviews and news', 'Tallow'),
        ('verse and Zephyrus', 'Quillon'),
        ('fiction', 'Ferrous Moth'),
    ]
    for i, (role, name) in enumerate(credits):
        s.put(22, 15 + i, role.rjust(20), attr(DARKGREY))
        s.put(43, 15 + i, '·', attr(RED))
        s.put(45, 15 + i, name, attr(WHITE))
    s.center(22, 'with Zephyrus #6 and #7 riding along', attr(BROWN))
    s.center(25, ' press Enter ', attr(WHITE, RED))
    s.put(2, 25, '░▒▓', attr(RED))
    s.put(77, 25, '▓▒░', attr(RED))
    return s


def menu_screen():
    s = Screen('menu')
    s.reserve(62, 4, 75, 7)
    big_word(s, 3, 2, 'LANTERN')
    s.put(4, 9, 'issue #3', attr(YELLOW))
    s.put(13, 9, '─' * 42, attr(RED))
    # The menu box; the labels and the bar are the program's.
    s.box(59, 2, 78, 9, attr(BROWN))
    s.put(61, 2, ' menu ', attr(YELLOW))
    for row in range(4, 8):
        s.put(60, row, '▐', attr(RED))
    s.put(61, 9, ' e a m i q ', attr(DARKGREY))
    lantern(s, 8, 12)
    blurb = [
        ('Inside:', attr(YELLOW)),
        ('the editorial from Wren, fifteen articles on', attr(GREY)),
        ('palettes, blocks, editors and boards, a story,', attr(GREY)),
        ('a poem, the compo results, and two issues of', attr(GREY)),
        ('our friends at Zephyrus.', attr(GREY)),
    ]
    for i, (text, a) in enumerate(blurb):
        s.put(26, 13 + i, text, a)
    glow_rule(s, 22, 1, 80)
    hints(s, 24, [('Up Down', 'move'), ('Enter', 'open'), ('F1', 'help'), ('Esc', 'quit')])
    s.put(66, 24, 'lantern #3', attr(BROWN))
    return s


def list_screen():
    s = Screen('list')
    s.reserve(52, 15, 80, 20)
    big_word(s, 3, 2, 'ARTICLES')
    s.put(66, 3, 'lantern #3', attr(YELLOW))
    s.put(66, 4, '──────────', attr(RED))
    s.put(66, 5, 'fifteen', attr(GREY))
    s.put(66, 6, 'pieces', attr(GREY))
    s.put(66, 7, 'to read', attr(GREY))
    glow_rule(s, 10, 1, 80)
    # The list frame, open to the right edge where the rows run.
    s.put(50, 13, '╔' + '═' * 30, attr(BROWN))
    s.put(52, 13, ' contents ', attr(YELLOW))
    for row in range(14, 22):
        s.put(50, row, '║', attr(BROWN))
    s.put(50, 22, '╚' + '═' * 30, attr(BROWN))
    lantern(s, 6, 12)
    notes = [
        ('Pick a piece and press Enter.', attr(GREY)),
        ('The list scrolls: there are', attr(GREY)),
        ('more below the sixth row.', attr(GREY)),
    ]
    for i, (text, a) in enumerate(notes):
        s.put(20, 14 + i, text, a)
    hints(s, 24, [('Up Down', 'move'), ('Home End', 'first, last'), ('Enter', 'read'), ('F1', 'help'),
                  ('Esc', 'menu')])
    return s


def end_screen():
    s = Screen('end')
    s.reserve(1, 24, 80, 25)
    glow_rule(s, 1, 1, 80)
    logo = 'LANTERN'
    big_word(s, 1 + (80 - big_width(logo)) // 2, 3, logo)
    s.center(9, 'issue #3', attr(YELLOW))
    s.center(11, 'Thanks for reading.', attr(WHITE))
    s.center(13, 'The lamp goes out here, but the boards stay up all night.', attr(GREY))
    s.center(14, 'Send art, letters and rants to Wren on The Wick, 555-0142.', attr(GREY))
    s.center(16, 'Zephyrus #6 and #7 came with this issue: read them next.', attr(BROWN))
    s.center(18, 'Lantern #4 burns in the spring.', attr(YELLOW))
    s.center(21, '░▒▓█  Wren · Mirth · Sable · Tallow · Quillon · Ferrous Moth  █▓▒░', attr(RED))
    glow_rule(s, 23, 1, 80)
    return s


def reader_frame():
    s = Screen('frame')
    s.reserve(41, 3, 80, 4)
    s.reserve(1, 7, 80, 25)
    glow_rule(s, 1, 1, 80)
    small_logo(s, 3, 2)
    s.put(39, 3, '▐', attr(RED))
    s.put(39, 4, '▐', attr(RED))
    s.put(41, 2, '░' * 40, attr(DARKGREY))
    s.put(41, 5, '░' * 40, attr(DARKGREY))
    s.put(3, 5, 'a text-mode magazine', attr(DARKGREY))
    s.put(1, 6, '▀' * 80, attr(BROWN))
    return s


def menu_help():
    s = Screen('menu help')
    page_frame(s, 'help: the main menu')
    row = key_rows(s, 8, [
        ('Up, Down', 'move the bar from item to item'),
        ('Enter', 'open the item under the bar'),
        ('e', 'read the editorial'),
        ('a', 'the list of articles'),
        ('m or i', 'member info: who is who and where to call'),
        ('q', 'quit Lantern'),
        ('F1', 'this page'),
        ('Escape', 'quit Lantern'),
    ])
    s.put(24, row + 1, 'The letters jump to their item and open it at once.', attr(DARKGREY))
    s.put(24, row + 2, 'They are lower case: E, A, M, I and Q do nothing.', attr(DARKGREY))
    closing_note(s, ' press Enter to close this page ')
    return s


def list_help():
    s = Screen('list help')
    page_frame(s, 'help: the articles list')
    row = key_rows(s, 8, [
        ('Up, Down', 'move the bar; at the top or the foot'),
        ('', 'of the six rows the list scrolls'),
        ('Home', 'back to the first article'),
        ('End', 'down to the last article'),
        ('Enter', 'read the article under the bar'),
        ('F1', 'this page'),
        ('Escape', 'back to the main menu'),
    ])
    s.put(24, row + 1, 'After an article the list comes back just as you', attr(DARKGREY))
    s.put(24, row + 2, 'left it, with the bar on the same row.', attr(DARKGREY))
    closing_note(s, ' press Enter to close this page ')
    return s


def reader_help():
    s = Screen('reader help')
    page_frame(s, 'help: reading an article')
    row = key_rows(s, 8, [
        ('Up, Down', 'scroll one line'),
        ('PgUp, PgDn', 'scroll fifteen lines, a window at a time'),
        ('Home', 'back to the first line'),
        ('End', 'on to the last lines'),
        ('F1', 'this page'),
        ('Enter, Escape', 'leave the article'),
    ])
    s.put(24, row + 1, 'The counter at the bottom right shows the line after', attr(DARKGREY))
    s.put(24, row + 2, 'the window and the length of the text.', attr(DARKGREY))
    s.put(24, row + 3, 'A text short enough for one window does not scroll:', attr(DARKGREY))
    s.put(24, row + 4, 'there only Enter and Escape do anything.', attr(DARKGREY))
    closing_note(s, ' press Enter or Escape to close this page ')
    return s


MEMBERS = [
    ('Wren', 'editor, layout', 'The Wick', '555-0142'),
    ('Mirth', 'code, palettes', 'Lamplight Ridge', '555-0117'),
    ('Sable', 'art, screens', 'Soot & Ember', '555-0163'),
    ('Tallow', 'reviews, news', 'The Wick', '555-0142'),
    ('Quillon', 'verse, Zephyrus', 'Gale Harbour', '555-0189'),
    ('Ferrous Moth', 'fiction', 'Moth Hollow', '555-0131'),
    ('Cinder', 'courier', 'Lamplight Ridge', '555-0117'),
    ('Petrel', 'art, fonts', 'Gale Harbour', '555-0189'),
    ('Hobnail', 'proofreading', 'Night Shift', '555-0175'),
    ('Glimmer', 'music, packing', 'Soot & Ember', '555-0163'),
]


def member_list():
    s = Screen('members')
    page_frame(s, 'members of Lantern')
    s.put(5, 8, 'handle', attr(YELLOW))
    s.put(22, 8, 'does', attr(YELLOW))
    s.put(41, 8, 'home board', attr(YELLOW))
    s.put(62, 8, 'number', attr(YELLOW))
    s.put(5, 9, '─' * 72, attr(RED))
    for i, (handle, role, board, number) in enumerate(MEMBERS):
        row = 10 + i
        s.put(5, row, handle, attr(WHITE))
        s.put(22, row, role, attr(GREY))
        s.put(41, row, board, attr(BROWN))
        s.put(62, row, number, attr(GREY))
    s.put(5, 21, 'All boards run 24 hours, 14400 baud and up. New members: ask Wren.', attr(DARKGREY))
    closing_note(s, ' press Enter to return to the menu ')
    return s


# Resource order 3 to 11.
SCREENS = [
    ('title.ans', 'Lantern #3 title and credits', title_screen),
    ('menu.ans', 'Lantern #3 main menu', menu_screen),
    ('list.ans', 'Lantern #3 articles list', list_screen),
    ('end.ans', 'Lantern #3 end screen', end_screen),
    ('frame.ans', 'Lantern #3 reader frame', reader_frame),
    ('menuhelp.ans', 'Lantern #3 main menu help', menu_help),
    ('listhelp.ans', 'Lantern #3 articles list help', list_help),
    ('readhelp.ans', 'Lantern #3 reader help', reader_help),
    ('members.ans', 'Lantern #3 member list', member_list),
]


# ---------------------------------------------------------------------------
# Writing ANSI

def sgr(current, target):
    """The shortest SGR that takes the pen from current to target."""
    fg, bg, blink = target & 7, (target >> 4) & 7, bool(target & 0x80)
    bright = bool(target & 8)
    codes = []
    if current is None or (current & 8 and not bright) or (current & 0x80 and not blink):
        codes.append(0)
        current = 0x07
    if bright and not current & 8:
        codes.append(1)
    if blink and not current & 0x80:
        codes.append(5)
    if fg != current & 7:
        codes.append(30 + SGR_COLOUR[fg])
    if bg != (current >> 4) & 7:
        codes.append(40 + SGR_COLOUR[bg])
    return ('\x1b[' + ';'.join(map(str, codes)) + 'm').encode() if codes else b''


def is_blank(cell):
    ch, a = cell
    return ch == ' ' and (a & 0xF0) == 0


def encode(screen):
    out = bytearray()
    pen = None
    rows = screen.cells
    last_row = max((r for r in range(ROWS) if any(not is_blank(c) for c in rows[r])), default=-1)
    for r in range(last_row + 1):
        cells = rows[r]
        last = max((c for c in range(COLUMNS) if not is_blank(cells[c])), default=-1)
        col = 0
        while col <= last:
            if is_blank(cells[col]):
                run = col
                while run <= last and is_blank(cells[run]):
                    run += 1
                out += f'\x1b[{run - col}C'.encode()
                col = run
                continue
            ch, a = cells[col]
            out += sgr(pen, a)
            pen = a
            out += ch.encode('cp437')
            col += 1
        # A row drawn to column 80 wraps by itself.
        if last < COLUMNS - 1 and r < last_row:
            out += b'\r\n'
    out += b'\x1b[0m'
    return bytes(out)


def sauce(title, size):
    def field(text, width):
        return text.encode('cp437').ljust(width, b' ')[:width]
    record = b'SAUCE00' + field(title, 35) + field(ARTIST, 20) + field(GROUP, 20) + ART_DATE.encode()
    record += struct.pack('<IBBHHHHBB', size, 1, 1, COLUMNS, ROWS, 0, 0, 0, 0)
    record += b'IBM VGA'.ljust(22, b'\0')
    assert len(record) == 128
    return record


def main():
    if len(sys.argv) != 2:
        raise SystemExit('usage: draw_screens.py OUTPUT_DIR')
    out_dir = sys.argv[1]
    for name, title, draw in SCREENS:
        screen = draw()
        screen.check_reserved()
        art = encode(screen)
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(art + b'\x1a' + sauce(title, len(art)))


if __name__ == '__main__':
    main()
