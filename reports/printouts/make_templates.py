#!/usr/bin/env python3
"""Writes 1-trelon.fr3 and 1-trelon_dop.fr3 from the layout of db/data.

Run after the layout texts change:
    python3 reports/printouts/make_templates.py [output folder]
The output is committed; the build only copies it, and a test compares it
with what this script writes from the current layout.
"""
import collections
import csv
import os
import re
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', '..', 'db', 'data')
OUT = os.path.join(HERE, 'templates')
FORM = '18'  # the form's rows of the layout tables

# Sheets of the form after the title page; each carries the next barcode.
FORM_PAGES = [
    [1, 2], [3, 4], [5], [6], [7], [8], [9], [10], [11], [12, 13, 14], [15], [16], [17, 18], [19], [20, 21],
    [22], [23], [24], [25], [26], [27], [28, 29], [30, 31], [32], [33], [34, 35, 36], [37], [38], [39], [40],
]
DOP_PAGES = [[41, 42, 43], [44]]

# Cells that do not apply: the form prints "X".
X_CELLS = (
    [(3, 19, 3)]
    + [(5, r, c) for r in (1, 22, 23) for c in (5, 6)]
    + [(17, r, c) for r in (3, 4) for c in (7, 10, 11)]
    + [(24, 10, c) for c in (5, 6)]
    + [(26, 14, 10), (26, 15, 10)]
    + [(26, r, c) for r in (16, 17) for c in range(4, 11)]
    + [(27, r, 10) for r in (12, 13)]
    + [(33, 1, 8), (33, 12, 8)]
    + [(36, r, 6) for r in range(2, 11)]
    + [(38, r, 4) for r in (1, 2)]
    + [(39, 15, c) for c in (3, 14)]
)



def _cells(section, rows_cols):
    return [(section, r, c) for r, cols in rows_cols.items() for c in cols]


R = lambda a, b: list(range(a, b + 1))  # noqa: E731
# Total rows of the classifier sections: cells the grids mark "X".
X_CELLS += (
    _cells(8, {1: [12] + R(23, 34), 2: [12, 15] + R(23, 34), 3: R(13, 34), 4: R(12, 34)})
    + _cells(9, {1: [10, 11, 18], 2: [18], 3: R(8, 11), 4: [18], 5: [10, 11] + R(13, 24), 6: R(13, 24),
                 7: R(8, 11) + R(13, 24)})
    + _cells(11, {1: [10, 11], 3: R(8, 11), 5: [10, 11] + R(13, 20), 6: R(13, 20), 7: R(8, 11) + R(13, 20)})
    + _cells(12, {5: [6, 9, 12], 6: [6, 9, 12], 7: [6, 9, 12]})
    + _cells(15, {2: R(5, 23)})
    + _cells(16, {1: [4], 2: R(4, 12)})
    + _cells(17, {2: R(4, 14)})
)
X_CELLS_DOP = [(44, 1, 4), (44, 1, 5)]

# Breakdown rows: by the fixed row they stand under, the columns that print "X".
SPEC_X = {
    8: {1: [12], 2: [12, 15, 32], 3: R(13, 34)},
    9: {1: [10, 11, 18], 2: [18], 3: R(8, 11)},
    11: {1: [10, 11], 3: R(8, 11)},
    12: {5: [6, 9, 12], 6: [6, 9, 12]},
}

# Breakdown datasets printed under the fixed rows of their section.
SPEC = {8: True, 9: True, 10: True, 11: True, 12: True, 15: False, 16: False, 17: False, 37: False}

APPENDIX_ON_NEW_SHEET = {23, 32, 39}

WIDTH = 277.0  # A4 landscape inside margins of 10 mm
LABEL_MIN = 62.0
LABEL_MIN_WIDE = 40.0
DENSE_COLUMNS = 26
DENSE_TITLE_SIZE = '5'
LONG_TITLE = 140
NUM_W = 10.0


def read(name):
    with open(os.path.join(DATA, name), encoding='utf-8', newline='') as f:
        return list(csv.DictReader(f))


def t(s):
    """Literal template text: XML-escaped, "[" doubled."""
    return escape((s or '').strip()).replace('[', '[[')


# The printed form's own hyphen points in column titles ("поступив- ших"):
# a soft hyphen, printed only where the line breaks there. "Энерго- и" is
# a word of its own and stays.
HYPHEN_POINT = re.compile(r'(?<=[а-яё])- (?!(?:и|или)\b)(?=[а-яё])')


def title_text(s):
    """A column title: literal text with its hyphen points."""
    return t(HYPHEN_POINT.sub('\u00ad', s or '')).replace('\u00ad', '&#173;')


def continued(text):
    """Attributes of a heading that says so on a continuation sheet."""
    return ' if="CONTINUED=0" else="%s (продолжение)"' % text.replace('"', '&quot;')


def spec_columns(i):
    cols = set()
    with open(os.path.join(HERE, '..', '..', 'db', 'queries', 'Q_R%d_breakdown.sql' % i), encoding='utf-8') as f:
        for line in f:
            for part in line.replace(',', ' ').split():
                if part.startswith('Sum_GR') and part.endswith('_R%d' % i):
                    cols.add(int(part[6:part.index('_R')]))
    return cols


class Layout:
    def __init__(self):
        self.sections = {int(r['ID_SECTION']): r for r in read('T_SECTION.csv') if r['ID_FORM'] == FORM}
        self.appendix = {int(r['ID_SECTION']): r for r in read('T_SECTION_Appendix.csv') if r['ID_FORM'] == FORM}
        self.cols = collections.defaultdict(list)
        for r in read('T_FORM_COL.csv'):
            if r['ID_FORM'] == FORM:
                self.cols[int(r['ID_SECTION'])].append(r)
        self.app_cols = collections.defaultdict(list)
        for r in read('T_Form_Col_Appendix.csv'):
            if r['ID_FORM'] == FORM:
                self.app_cols[int(r['ID_SECTION'])].append(r)
        self.rows = collections.defaultdict(list)
        for r in read('T_FORM_ROW.csv'):
            if r['ID_FORM'] == FORM:
                self.rows[int(r['ID_SECTION'])].append(r)
        for d in (self.cols, self.app_cols, self.rows):
            for v in d.values():
                v.sort(key=lambda r: int(r.get('ID_COLUMN_NUM') or r.get('ID_ROW_NUM')))
        # The program's variable bounds of a section: the last data column of
        # its grids and its last row.
        self.bounds = {}
        for s, rows in self.rows.items():
            data = [c for c in self.cols[s] + self.app_cols[s] if c['ID_Type_Col'] == '2']
            self.bounds[s] = (max((int(c['Field'][2:]) for c in data), default=0),
                              max(int(r['ID_ROW_NUM']) for r in rows))


def leaf_title(c):
    return (c['NAME'] or '').split('|')[-2].strip() if '|' in (c['NAME'] or '') else ''


def widths(cols):
    n = sum(1 for c in cols if c['ID_Type_Col'] == '2')
    dense = len(cols) > DENSE_COLUMNS
    # The widest sections give their names less room, so turned titles get a third line,
    # and a column of a very long title twice the room, so it does not set the header's height.
    label_min = LABEL_MIN_WIDE if n > 24 else LABEL_MIN
    weight = {id(c): (2 if dense and len(leaf_title(c)) > LONG_TITLE else 1) for c in cols}
    units = sum(weight[id(c)] for c in cols if c['ID_Type_Col'] == '2')
    data = min(22.0, (WIDTH - label_min - NUM_W) / max(units, 1))
    label = WIDTH - NUM_W - units * data if n > 8 else min(140.0, WIDTH - NUM_W - units * data)
    out = []
    for c in cols:
        if c['Field'] == 'ID_ROW_NAME':
            out.append(label)
        elif c['Field'] == 'ID_ROW':
            out.append(NUM_W)
        else:
            out.append(data * weight[id(c)])
    return [round(w, 2) for w in out]


def turned(text, w, size, dense=False):
    """A title lies turned in a narrow column, or where its longest word would not fit across."""
    longest = max((len(word) for word in re.split(r'[\s-]+', text)), default=0)
    advance = (0.56 if dense else 0.68) * float(size) * 0.3528
    return (w < 14 and len(text) > 12) or longest * advance > w - 0.8


def font_of(size):
    """The sections of many columns print in the condensed face."""
    return ' font="DejaVu Sans Condensed"' if size == '6' else ''


def header(cols, ws, out, size):
    """Column titles, "|" between levels; equal leading levels are merged."""
    titles = []
    for c in cols:
        parts = (c['NAME'] or '').split('|')
        titles.append(([p.strip() for p in parts[:-1]], parts[-1].strip()))
    depth = max(len(ti) for ti, _ in titles)
    xs = [0.0]
    for w in ws:
        xs.append(xs[-1] + w)
    # Cells per level: (first column, past-last column, text, spans to the bottom).
    cells = []
    for level in range(depth):
        i = 0
        while i < len(cols):
            ti = titles[i][0]
            if level >= len(ti):
                i += 1
                continue
            last = level == len(ti) - 1
            j = i + 1
            if not last:
                while j < len(cols) and len(titles[j][0]) > level + 1 and titles[j][0][:level + 1] == ti[:level + 1]:
                    j += 1
            cells.append((level, i, j, ti[level], last))
            i = j
    # The widest tables set their titles lighter and smaller, so the header
    # leaves room for rows on every sheet it is repeated on.
    title_size, dense = size, ''
    if len(cols) > DENSE_COLUMNS:
        title_size, dense = DENSE_TITLE_SIZE, ' bold="0" pad="0.3"'
    # Levels start low: the band grows each to what its titles need, measured
    # when the report is laid out.
    heights = [4.0] * depth
    total = sum(heights)
    out.append('      <band h="%.1f" grow="1">' % (total + 4))
    for level, i, j, text, last in cells:
        y = sum(heights[:level])
        h = total - y if last else heights[level]
        w = xs[j] - xs[i]
        rot = ' rotate="90"' if turned(text, w, title_size, bool(dense)) else ''
        out.append('        <text x="%.2f" y="%.2f" w="%.2f" h="%.2f" style="head" size="%s"%s%s>%s</text>'
                   % (xs[i], y, w, h, title_size, font_of(size) + dense, rot, title_text(text)))
    for i, (_, num) in enumerate(titles):
        out.append('        <text x="%.2f" y="%.2f" w="%.2f" h="4" style="head" size="%s"%s>%s</text>'
                   % (xs[i], total, ws[i], size, font_of(size), t(num)))
    out.append('      </band>')


def col_of(field):
    return int(field[2:]) if field.startswith('GR') and field[2:].isdigit() else None


def fixed_rows(bounds, s, cols, rows, ws, out, size):
    last, count = bounds
    cstr = ','.join('%g' % w for w in ws)
    for r in rows:
        j = int(r['ID_ROW_NUM'])
        out.append('      <band h="4" grow="1" cols="%s">' % cstr)
        for k, c in enumerate(cols, 1):
            f = c['Field']
            if f == 'ID_ROW_NAME':
                out.append('        <c col="%d" style="name" size="%s"%s>%s</c>' % (k, size, font_of(size), t(r['NAME_ROW'])))
            elif f == 'ID_ROW':
                out.append('        <c col="%d" style="num" size="%s"%s>%s</c>' % (k, size, font_of(size), t(r['ID_ROW_NUM_Display'])))
            else:
                g = col_of(f)
                text = '[R%d_S%d_C%d]' % (s, j, g) if g and 3 <= g <= last and j <= count else ''
                out.append('        <c col="%d" style="val" size="%s"%s>%s</c>' % (k, size, font_of(size), text))
        out.append('      </band>')


def spec_block(s, cols, ws, out, size):
    ds = 'frDS_R%d' % s
    have = spec_columns(s)
    cstr = ','.join('%g' % w for w in ws)
    out.append('      <repeat dataset="%s" if="SPEC_R%d!=000000">' % (ds, s))
    if SPEC[s]:
        out.append('        <group by="VO" repeat="1">')
        out.append('          <band h="5" grow="1"><text x="0" y="0" w="%g" h="5" style="grp" size="%s"%s%s>[VO_NAME]</text></band>'
                   % (sum(ws), size, font_of(size), continued('[VO_NAME]')))
        out.append('        </group>')
        out.append('        <group by="STRK_R%d" repeat="1">' % s)
        out.append('          <band h="4.5" grow="1" cols="%s"><c col="1" style="grp" size="%s"%s span="%d"%s>'
                   'Из строки [ROW_NUM]: [ROW_NAME]</c></band>'
                   % (cstr, size, font_of(size), len(ws), continued('Из строки [ROW_NUM]: [ROW_NAME]')))
        out.append('        </group>')
    out.append('        <band h="4.5" grow="1" cols="%s">' % cstr)
    for k, c in enumerate(cols, 1):
        f = c['Field']
        if f == 'ID_ROW_NAME':
            out.append('          <c col="%d" style="name" size="%s"%s>[SPEC_R%d] [SPEC_NAME_R%d]</c>' % (k, size, font_of(size), s, s))
        elif f == 'ID_ROW':
            out.append('          <c col="%d" style="num" size="%s"%s>%s</c>' % (k, size, font_of(size), '[ROW_NUM]' if SPEC[s] else ''))
        else:
            g = col_of(f)
            text = '[Sum_GR%d_R%d]' % (g, s) if g in have else ''
            rows = [r for r, xs in SPEC_X.get(s, {}).items() if g in xs]
            cond = ' if="STRK_R%d!=%s" else="X"' % (s, ','.join(map(str, rows))) if rows else ''
            out.append('          <c col="%d" style="val" size="%s"%s%s>%s</c>' % (k, size, font_of(size), cond, text))
    out.append('        </band>')
    out.append('      </repeat>')


def section_title(lay, s, out, caption=None, okei=None):
    """The title and unit line of a section, marked as continued on later sheets."""
    sec = lay.sections[s]
    cap = caption if caption is not None else '%s. %s' % (sec['NAME'], sec['CAPTION'])
    okei = okei if okei is not None else sec['OKEI']
    out.append('        <band h="7" grow="1"><text x="0" y="1" w="%g" h="6" style="title"%s>%s</text></band>'
               % (WIDTH, continued(t(cap)), t(cap)))
    if okei:
        out.append('        <band h="4.5" grow="1"><text x="0" y="0" w="%g" h="4.5" align="right" size="7">%s</text></band>'
                   % (WIDTH, t(okei)))


def table(out, head):
    """Opens a table whose heading `head` (a function writing bands) repeats on continuation sheets."""
    out.append('      <table>')
    out.append('        <header>')
    head()
    out.append('        </header>')


def end_table(out):
    out.append('      </table>')


def grid_section(lay, s, out):
    cols = lay.cols[s]
    ws = widths(cols)
    size = '6' if len(cols) > 16 else '6.5'

    def head():
        section_title(lay, s, out)
        header(cols, ws, out, size)
    table(out, head)
    main = [r for r in lay.rows[s] if r['SECTION_TYPE'] == '1']
    fixed_rows(lay.bounds[s], s, cols, main, ws, out, size)
    if s in SPEC:
        spec_block(s, cols, ws, out, size)
    end_table(out)
    app = [r for r in lay.rows[s] if r['SECTION_TYPE'] == '2']
    if app and lay.app_cols.get(s):
        acols = lay.app_cols[s]
        aws = widths(acols)
        a = lay.appendix.get(s, {})
        # A long section's appendix starts a sheet of its own, under its own header.
        out.append('      <break/>' if s in APPENDIX_ON_NEW_SHEET else '      <band h="3"/>')

        def app_head():
            section_title(lay, s, out, caption=a.get('CAPTION') or 'Справка к разделу %s' % lay.sections[s]['NAME_SHORT'],
                          okei=a.get('OKEI', ''))
            header(acols, aws, out, size)
        table(out, app_head)
        fixed_rows(lay.bounds[s], s, acols, app, aws, out, size)
        end_table(out)
    out.append('      <band h="4"/>')


def list_header(out, ws, titles):
    out.append('        <band h="9" grow="1" cols="%s">' % ','.join(map(str, ws)))
    for k, h in enumerate(titles, 1):
        out.append('          <c col="%d" style="head">%s</c>' % (k, h))
    out.append('        </band>')


def branches_section(lay, out):
    ws = [150, 40, 30, 57]

    def head():
        section_title(lay, 2, out)
        list_header(out, ws, ['Полное наименование', 'Код по ОКАТО', 'Код по ОКСМ',
                              'Реализуемые образовательные программы (коды)'])
    table(out, head)
    out.append('      <repeat dataset="frDS_R2" if="REC!=0;frDS_Titul.Type=0">')
    out.append('        <group by="TYPE" repeat="1">')
    for kind, name in ((1, 'Филиалы (полное наименование)'), (2, 'Представительства (полное наименование)')):
        out.append('          <band h="5" if="TYPE=%d"><text x="0" y="0" w="277" h="5" style="grp"%s>%s</text></band>'
                   % (kind, continued(name), name))
    out.append('        </group>')
    out.append('        <band h="4.5" grow="1" cols="%s"><c col="1" style="name">[Name]</c><c col="2" style="num">[OKATO]</c>'
               '<c col="3" style="num">[OKSM]</c><c col="4" style="name">[pr]</c></band>' % ','.join(map(str, ws)))
    out.append('      </repeat>')
    end_table(out)
    out.append('      <band h="4"/>')


def founders_section(lay, out):
    ws = [100, 82, 20, 35, 40]
    cstr = ','.join(map(str, ws))

    def head():
        section_title(lay, 4, out)
        list_header(out, ws, ['Наименование учредителя', 'Почтовый адрес', 'Код города', 'Телефон',
                              'Адрес электронной почты'])
    table(out, head)
    out.append('      <repeat dataset="frDS_R4">')
    out.append('        <band h="4.5" grow="1" cols="%s"><c col="1" style="name">[SPEC_NAME_R4]</c>'
               '<c col="2" style="name">[Sum_GR2_R4]</c><c col="3" style="num">[Sum_GR3_R4]</c>'
               '<c col="4" style="num">[Sum_GR4_R4]</c><c col="5" style="name">[Sum_GR5_R4]</c></band>' % cstr)
    out.append('      </repeat>')
    end_table(out)
    out.append('      <band h="4"/>')


def pov_kval_section(lay, out):
    cols = lay.cols[44]
    ws = widths(cols)

    def head():
        section_title(lay, 44, out)
        header(cols, ws, out, '7')
    table(out, head)
    cstr = ','.join('%g' % w for w in ws)
    out.append('      <repeat dataset="frDS_R44">')
    out.append('        <band h="4.5" grow="1" cols="%s">' % cstr)
    for k, c in enumerate(cols, 1):
        f = c['Field']
        g = col_of(f)
        if g:
            out.append('          <c col="%d" style="val">[Sum_GR%d_R44]</c>' % (k, g))
        elif k == 1:
            out.append('          <c col="%d" style="name">[SPEC_R44] [SPEC_NAME_R44]</c>' % k)
        else:
            out.append('          <c col="%d" style="num"></c>' % k)
    out.append('        </band>')
    out.append('      </repeat>')
    out.append('      <band h="4.5" cols="%s">' % cstr)
    for k, c in enumerate(cols, 1):
        g = col_of(c['Field'])
        if g:
            out.append('        <c col="%d" style="val" bold="1">%s</c>' % (k, '[R44_S1_C%d]' % g if g <= 9 else ''))
        elif k == 1:
            out.append('        <c col="%d" style="name" bold="1">Всего</c>' % k)
        else:
            out.append('        <c col="%d" style="num"></c>' % k)
    out.append('      </band>')
    end_table(out)


def signatures(out):
    # The entries stand on their lines (two lines of room: long names wrap), captions under them.
    out.append('      <band h="24">')
    out.append('        <text x="0" y="2" w="120" h="8" size="8">Руководитель организации (лицо, уполномоченное '
               'предоставлять статистическую информацию от имени юридического лица)</text>')
    for x, w, y, value, caption in ((125, 60, 0, '[Leader_Position]', '(должность)'),
                                    (190, 60, 0, '[Leader_Fio]', '(Ф.И.О.)'),
                                    (125, 60, 12, '[Leader_Tel]', '(номер контактного телефона)'),
                                    (190, 60, 12, '[frDS_Titul.Data|date]', '(дата составления документа)')):
        out.append('        <text x="%d" y="%d" w="%d" h="7" frame="b" align="center" valign="bottom">%s</text>'
                   % (x, y, w, value))
        out.append('        <text x="%d" y="%d" w="%d" h="3.5" size="6" align="center">%s</text>'
                   % (x, y + 7, w, caption))
    out.append('      </band>')


def overlay(out, n, extra=''):
    out.append('    <overlay top="15" bottom="6">')
    out.append('      <barcode name="Barcode%d" x="0" y="0" w="110" h="10" type="code39"/>' % n)
    out.append('      <text x="157" y="0" w="120" h="5" align="right" size="8" bold="1">Форма № 1-Трелон%s</text>' % extra)
    out.append('      <text x="115" y="5" w="162" h="9" align="right" size="7">[Institution_name]</text>')
    out.append('      <text x="0" y="186" w="277" h="4" align="right" size="7">Страница [PAGE] из [PAGES]</text>')
    out.append('    </overlay>')


def title_page(out, dop):
    out.append('  <page>')
    out.append('    <overlay top="12" bottom="6">')
    out.append('      <barcode name="Barcode1" x="0" y="0" w="110" h="10" type="code39"/>')
    out.append('      <barcode name="BarCode_ID" x="207" y="0" w="70" h="10" type="code39" show-text="1"/>')
    out.append('      <text x="0" y="186" w="277" h="4" align="right" size="7">Страница [PAGE] из [PAGES]</text>')
    out.append('    </overlay>')
    L = out.append
    L('    <band h="6"/>')
    L('    <band h="7"><text x="40" y="0" w="197" h="7" frame="1" align="center" valign="center" bold="1">'
      'ФЕДЕРАЛЬНОЕ СТАТИСТИЧЕСКОЕ НАБЛЮДЕНИЕ</text></band>')
    L('    <band h="14"><text x="40" y="2" w="197" h="12" frame="1" align="center" valign="center" size="8">'
      'КОНФИДЕНЦИАЛЬНОСТЬ ГАРАНТИРУЕТСЯ ПОЛУЧАТЕЛЕМ ИНФОРМАЦИИ\nНарушение порядка предоставления статистической '
      'информации влечет ответственность, установленную законодательством</text></band>')
    L('    <band h="20" grow="1"><text x="20" y="4" w="237" h="16" size="11" bold="1" align="center">'
      'СВЕДЕНИЯ ОБ ОРГАНИЗАЦИИ, ОСУЩЕСТВЛЯЮЩЕЙ ОБРАЗОВАТЕЛЬНУЮ ДЕЯТЕЛЬНОСТЬ\nПО ОБРАЗОВАТЕЛЬНЫМ ПРОГРАММАМ '
      'ВЫСШЕГО ОБРАЗОВАНИЯ%s\nза [P_YEAR] г.</text></band>' % ('\n(дополнительные сведения)' if dop else ''))
    L('    <band h="22"><text x="150" y="2" w="127" h="8" frame="1" align="center" valign="center" bold="1">'
      'Форма № 1-Трелон%s</text>' % (' (доп.)' if dop else ''))
    L('      <text x="150" y="10" w="127" h="10" frame="1" align="center" valign="center" size="7">'
      'Приказ Ордвест\nГодовая</text></band>')
    L('    <band h="6" grow="1" cols="70,207"><c col="1" style="head" align="left">Наименование отчитывающейся '
      'организации</c><c col="2" style="name">[Institution_name]</c></band>')
    L('    <band h="6" grow="1" cols="70,207"><c col="1" style="head" align="left">Почтовый адрес</c>'
      '<c col="2" style="name">[frDS_Titul.POST]</c></band>')
    L('    <band h="3"/>')
    codes = [('Код формы по ОКУД', '[OKUD]'), ('Код отчитывающейся организации по ОКПО', '[frDS_Titul.OKPO]'),
             ('ОКАТО', '[frDS_Titul.OKATO]'), ('ОКФС', '[frDS_Titul.OKFS]'), ('ОКОГУ', '[frDS_Titul.OKOGU]'),
             ('ОКОПФ', '[frDS_Titul.OKOPF]')]
    ws = [42, 47, 47, 47, 47, 47]
    cstr = ','.join(map(str, ws))
    L('    <band h="9" cols="%s">%s</band>' % (cstr, ''.join('<c col="%d" style="head">%s</c>' % (k, h)
                                                          for k, (h, _) in enumerate(codes, 1))))
    L('    <band h="4" cols="%s">%s</band>' % (cstr, ''.join('<c col="%d" style="head">%d</c>' % (k, k)
                                                          for k in range(1, len(codes) + 1))))
    L('    <band h="6" cols="%s">%s</band>' % (cstr, ''.join('<c col="%d" style="num">%s</c>' % (k, v)
                                                          for k, (_, v) in enumerate(codes, 1))))
    L('    <band h="3"/>')
    for label, value in [('Категория организации', '[KAT_NAME]'), ('Статус организации', '[STATUS_NAME]'),
                         ('Тип организации', '[TYPE_NAME]'), ('Ведомственная принадлежность', '[frDS_Titul.Vedomst]'),
                         ('Сайт организации', '[frDS_Titul.Website]'), ('Адрес электронной почты', '[frDS_Titul.Email]')]:
        L('    <band h="5.5" grow="1" cols="70,207"><c col="1" style="head" align="left">%s</c>'
          '<c col="2" style="name">%s</c></band>' % (label, value))
    signatures(out)
    out.append('  </page>')


def template(lay, pages, dop):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Written by reports/printouts/make_templates.py from the layout in db/data. -->',
           '<report-template version="1" page="A4" orientation="landscape" margins="10,10,10,10"',
           '                 font="DejaVu Sans" size="8" title="Форма № 1-Трелон%s">' % (' (доп.)' if dop else ''),
           '  <style name="head" bold="1" align="center" valign="center" frame="1" size="7" pad="0.4"/>',
           '  <style name="title" bold="1" size="9" valign="bottom"/>',
           '  <style name="grp" bold="1" italic="1" frame="1" size="7" pad="0.6"/>',
           '  <style name="name" frame="1" size="7" pad="0.6"/>',
           '  <style name="num" frame="1" size="7" align="center" pad="0.4"/>',
           '  <style name="val" frame="1" size="7" align="right" pad="0.4"/>',
           '  <set name="P_YEAR">2014</set>',
           '  <set name="Institution_name">"[institution_name]"</set>']
    for s, r, c in (X_CELLS_DOP if dop else X_CELLS):
        out.append('  <set name="R%d_S%d_C%d">X</set>' % (s, r, c))
    title_page(out, dop)
    for n, secs in enumerate(pages, 2):
        out.append('  <page>')
        overlay(out, n, ' (доп.)' if dop else '')
        for s in secs:
            if s == 2:
                branches_section(lay, out)
            elif s == 4:
                founders_section(lay, out)
            elif s == 44:
                pov_kval_section(lay, out)
            else:
                grid_section(lay, s, out)
        if n == len(pages) + 1:
            signatures(out)
        out.append('  </page>')
    out.append('</report-template>')
    return '\n'.join(out) + '\n'


# Self-assessment: (number, text, unit, value fields); several fields print as "a / b".
SELF_ROWS = [
    ('1', 'Образовательная деятельность', None, None),
    ('1.1', 'Общая численность студентов (курсантов), обучающихся по образовательным программам бакалавриата, '
     'программам специалитета, программам магистратуры, в том числе:', 'человек', ['p1_1']),
    ('1.1.1', 'по очной форме обучения', 'человек', ['p1_1_1']),
    ('1.1.2', 'по очно-заочной форме обучения', 'человек', ['p1_1_2']),
    ('1.1.3', 'по заочной форме обучения', 'человек', ['p1_1_3']),
    ('1.2', 'Общая численность аспирантов (адъюнктов, ординаторов, интернов, ассистентов-стажеров), обучающихся по '
     'образовательным программам подготовки научно-педагогических кадров в аспирантуре (адъюнктуре), программам '
     'ординатуры, программам ассистентуры-стажировки, в том числе:', 'человек', ['p1_2']),
    ('1.2.1', 'по очной форме обучения', 'человек', ['p1_2_1']),
    ('1.2.2', 'по очно-заочной форме обучения', 'человек', ['p1_2_2']),
    ('1.2.3', 'по заочной форме обучения', 'человек', ['p1_2_3']),
    ('1.3', 'Общая численность студентов (курсантов), обучающихся по образовательным программам среднего '
     'профессионального образования, в том числе:', 'человек', ['p1_3']),
    ('1.3.1', 'по очной форме обучения', 'человек', ['p1_3_1']),
    ('1.3.2', 'по очно-заочной форме обучения', 'человек', ['p1_3_2']),
    ('1.3.3', 'по заочной форме обучения', 'человек', ['p1_3_3']),
    ('1.4', 'Средний балл студентов (курсантов), принятых по результатам единого государственного экзамена на первый '
     'курс на обучение по очной форме по программам бакалавриата и специалитета', 'баллы', ['p1_4']),
    ('1.5', 'Средний балл студентов (курсантов), принятых по результатам дополнительных вступительных испытаний на '
     'первый курс на обучение по очной форме по программам бакалавриата и специалитета', 'баллы', ['p1_5']),
    ('1.6', 'Средний балл студентов (курсантов), принятых на очную форму обучения на первый курс по программам '
     'бакалавриата и специалитета', 'баллы', ['p1_6']),
    ('1.7', 'Численность студентов (курсантов) - победителей и призеров олимпиад школьников, принятых на очную '
     'форму обучения на первый курс без вступительных испытаний', 'человек', ['p1_7']),
    ('1.8', 'Численность студентов (курсантов) - членов сборных команд, принятых на очную форму обучения на первый '
     'курс без вступительных испытаний', 'человек', ['p1_8']),
    ('1.9', 'Численность/удельный вес численности студентов (курсантов), принятых по результатам целевого приема '
     'на первый курс на очную форму обучения, в общей численности принятых', 'человек / %', ['p1_9a', 'p1_9b']),
    ('1.10', 'Удельный вес численности студентов (курсантов), обучающихся по программам магистратуры, в общей '
     'численности студентов (курсантов)', '%', ['p1_10']),
    ('1.11', 'Численность/удельный вес численности студентов (курсантов), принятых на первый курс на обучение по '
     'программам магистратуры, имеющих диплом бакалавра, специалиста или магистра других организаций',
     'человек / %', ['p1_11a', 'p1_11b']),
    ('1.12', 'Общая численность студентов (курсантов) в филиалах', 'человек', 'BRANCH1'),
    ('2', 'Научно-исследовательская деятельность', None, None),
    ('2.1', 'Количество цитирований в индексируемой системе цитирования Web of Science в расчете на 100 научно-'
     'педагогических работников', 'единиц', ['p2_1']),
    ('2.2', 'Количество цитирований в индексируемой системе цитирования Scopus в расчете на 100 научно-'
     'педагогических работников', 'единиц', ['p2_2']),
    ('2.3', 'Количество цитирований в Российском индексе научного цитирования (РИНЦ) в расчете на 100 научно-'
     'педагогических работников', 'единиц', ['p2_3']),
    ('2.4', 'Количество статей в научной периодике, индексируемой в системе цитирования Web of Science, в расчете '
     'на 100 научно-педагогических работников', 'единиц', ['p2_4']),
    ('2.5', 'Количество статей в научной периодике, индексируемой в системе цитирования Scopus, в расчете на 100 '
     'научно-педагогических работников', 'единиц', ['p2_5']),
    ('2.6', 'Количество публикаций в РИНЦ в расчете на 100 научно-педагогических работников', 'единиц', ['p2_6']),
    ('2.7', 'Общий объем научно-исследовательских, опытно-конструкторских и технологических работ (далее - НИОКР)',
     'тыс. руб.', ['p2_7']),
    ('2.8', 'Объем НИОКР в расчете на одного научно-педагогического работника', 'тыс. руб.', ['p2_8']),
    ('2.9', 'Удельный вес доходов от НИОКР в общих доходах образовательной организации', '%', ['p2_9']),
    ('2.10', 'Удельный вес НИОКР, выполненных собственными силами, в общих доходах от НИОКР', '%', ['p2_10']),
    ('2.11', 'Доходы от научно-технических услуг в расчете на одного научно-педагогического работника', 'тыс. руб.',
     ['p2_11']),
    ('2.12', 'Количество лицензионных соглашений', 'единиц', ['p2_12']),
    ('2.13', 'Удельный вес средств, полученных от управления объектами интеллектуальной собственности, в общих '
     'доходах образовательной организации', '%', ['p2_13']),
    ('2.14', 'Численность/удельный вес численности научно-педагогических работников без ученой степени - до 30 лет, '
     'кандидатов наук - до 35 лет, докторов наук - до 40 лет, в общей численности научно-педагогических работников',
     'человек / %', ['p2_14a', 'p2_14b']),
    ('2.15', 'Численность/удельный вес численности научно-педагогических работников, имеющих ученую степень '
     'кандидата наук, в общей численности научно-педагогических работников', 'человек / %', ['p2_15a', 'p2_15b']),
    ('2.16', 'Численность/удельный вес численности научно-педагогических работников, имеющих ученую степень доктора '
     'наук, в общей численности научно-педагогических работников', 'человек / %', ['p2_16a', 'p2_16b']),
    ('2.17', 'Численность/удельный вес численности научно-педагогических работников, имеющих ученую степень '
     'кандидата и доктора наук, в общей численности научно-педагогических работников филиала', 'человек / %',
     'BRANCH2'),
    ('2.18', 'Количество научных журналов, в том числе электронных, издаваемых образовательной организацией',
     'единиц', ['p2_18']),
    ('2.19', 'Количество грантов за отчетный период в расчете на 100 научно-педагогических работников', 'единиц',
     ['p2_19']),
    ('3', 'Международная деятельность', None, None),
    ('3.1', 'Численность/удельный вес численности иностранных студентов (кроме стран СНГ), обучающихся по '
     'программам бакалавриата, специалитета, магистратуры, в общей численности студентов, в том числе:',
     'человек / %', ['p3_1a', 'p3_1b']),
    ('3.1.1', 'по очной форме обучения', 'человек / %', ['p3_1_1a', 'p3_1_1b']),
    ('3.1.2', 'по очно-заочной форме обучения', 'человек / %', ['p3_1_2a', 'p3_1_2b']),
    ('3.1.3', 'по заочной форме обучения', 'человек / %', ['p3_1_3a', 'p3_1_3b']),
    ('3.2', 'Численность/удельный вес численности иностранных студентов из стран СНГ, обучающихся по программам '
     'бакалавриата, специалитета, магистратуры, в общей численности студентов, в том числе:', 'человек / %',
     ['p3_2a', 'p3_2b']),
    ('3.2.1', 'по очной форме обучения', 'человек / %', ['p3_2_1a', 'p3_2_1b']),
    ('3.2.2', 'по очно-заочной форме обучения', 'человек / %', ['p3_2_2a', 'p3_2_2b']),
    ('3.2.3', 'по заочной форме обучения', 'человек / %', ['p3_2_3a', 'p3_2_3b']),
    ('3.3', 'Численность/удельный вес численности иностранных студентов (кроме стран СНГ), завершивших освоение '
     'образовательных программ, в общем выпуске студентов', 'человек / %', ['p3_3a', 'p3_3b']),
    ('3.4', 'Численность/удельный вес численности иностранных студентов из стран СНГ, завершивших освоение '
     'образовательных программ, в общем выпуске студентов', 'человек / %', ['p3_4a', 'p3_4b']),
    ('3.5', 'Численность/удельный вес численности студентов очной формы обучения, прошедших обучение за рубежом '
     'не менее семестра (триместра), в общей численности студентов', 'человек / %', ['p3_5a', 'p3_5b']),
    ('3.6', 'Численность студентов других образовательных организаций, прошедших обучение в образовательной '
     'организации по очной форме обучения не менее семестра (триместра)', 'человек', ['p3_6a']),
    ('3.7', 'Численность/удельный вес численности иностранных граждан из числа научно-педагогических работников в '
     'общей численности научно-педагогических работников', 'человек / %', ['p3_7a', 'p3_7b']),
    ('3.8', 'Численность/удельный вес численности иностранных граждан (кроме стран СНГ) из числа аспирантов '
     '(адъюнктов, ординаторов, интернов, ассистентов-стажеров) в их общей численности', 'человек / %',
     ['p3_8a', 'p3_8b']),
    ('3.9', 'Численность/удельный вес численности иностранных граждан из стран СНГ из числа аспирантов (адъюнктов, '
     'ординаторов, интернов, ассистентов-стажеров) в их общей численности', 'человек / %', ['p3_9a', 'p3_9b']),
    ('3.10', 'Объем средств, полученных на выполнение НИОКР от иностранных граждан и иностранных юридических лиц',
     'тыс. руб.', ['p3_10']),
    ('3.11', 'Объем средств от образовательной деятельности, полученных от иностранных граждан и иностранных '
     'юридических лиц', 'тыс. руб.', ['p3_11']),
    ('4', 'Финансово-экономическая деятельность', None, None),
    ('4.1', 'Доходы образовательной организации по всем видам финансового обеспечения (деятельности)', 'тыс. руб.',
     ['p4_1']),
    ('4.2', 'Доходы образовательной организации по всем видам финансового обеспечения (деятельности) в расчете на '
     'одного научно-педагогического работника', 'тыс. руб.', ['p4_2']),
    ('4.3', 'Доходы образовательной организации из средств от приносящей доход деятельности в расчете на одного '
     'научно-педагогического работника', 'тыс. руб.', ['p4_3']),
    ('4.4', 'Отношение средней заработной платы научно-педагогического работника в образовательной организации (по '
     'всем видам финансового обеспечения (деятельности)) к средней заработной плате по экономике региона', '%',
     ['p_zarplata']),
    ('5', 'Инфраструктура', None, None),
    ('5.1', 'Общая площадь помещений, в которых осуществляется образовательная деятельность, в расчете на одного '
     'студента (курсанта), в том числе:', 'кв. м', ['p5_1']),
    ('5.1.1', 'имеющихся у образовательной организации на праве собственности', 'кв. м', ['p5_1_1']),
    ('5.1.2', 'закрепленных за образовательной организацией на праве оперативного управления', 'кв. м',
     ['p5_1_2']),
    ('5.1.3', 'предоставленных образовательной организации в аренду, безвозмездное пользование', 'кв. м',
     ['p5_1_3']),
    ('5.2', 'Количество экземпляров печатных учебных изданий (включая учебники и учебные пособия) из общего '
     'количества единиц хранения библиотечного фонда в расчете на одного студента (курсанта)', 'единиц', ['p5_2']),
    ('5.3', 'Количество компьютеров со сроком эксплуатации не более 5 лет в расчете на одного студента (курсанта)',
     'единиц', ['p5_3']),
    ('5.4', 'Удельный вес стоимости оборудования (не старше 5 лет) образовательной организации в общей стоимости '
     'оборудования', '%', ['p5_4']),
    ('5.5', 'Удельный вес укрупненных групп специальностей и направлений подготовки, обеспеченных электронными '
     'учебными изданиями (включая учебники и учебные пособия) в количестве не менее 20 изданий по основным '
     'областям знаний', '%', ['p5_5']),
    ('5.6', 'Численность/удельный вес численности студентов (курсантов), проживающих в общежитиях, в общей '
     'численности студентов (курсантов), нуждающихся в общежитиях', 'человек / %', ['p5_6a', 'p5_6b']),
]


def self_template():
    ws = [14, 111, 28, 32]
    cstr = ','.join(map(str, ws))
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Self-assessment indicators; written by reports/printouts/make_templates.py. -->',
           '<report-template version="1" page="A4" orientation="portrait" margins="15,10,10,10"',
           '                 font="DejaVu Sans" size="8" title="Показатели самообследования">',
           '  <style name="head" bold="1" align="center" valign="center" frame="1" pad="0.8"/>',
           '  <style name="cell" frame="1" pad="0.8"/>',
           '  <style name="val" frame="1" align="center" pad="0.8"/>',
           '  <page>',
           '    <overlay top="0" bottom="6">',
           '      <text x="0" y="273" w="185" h="4" align="right" size="7">Страница [PAGE] из [PAGES]</text>',
           '    </overlay>',
           '    <band h="16" grow="1"><text x="0" y="0" w="185" h="16" size="10" bold="1" align="center">'
           'ПОКАЗАТЕЛИ\nДЕЯТЕЛЬНОСТИ ОБРАЗОВАТЕЛЬНОЙ ОРГАНИЗАЦИИ ВЫСШЕГО ОБРАЗОВАНИЯ,\n'
           'ПОДЛЕЖАЩЕЙ САМООБСЛЕДОВАНИЮ</text></band>']
    for label, field in [('Наименование образовательной организации', 'Name'), ('Регион', 'Region'),
                         ('Почтовый адрес', 'POST'), ('Ведомственная принадлежность', 'Vedomst')]:
        out.append('    <band h="5.5" grow="1" cols="60,125"><c col="1" bold="1">%s</c>'
                   '<c col="2">[frDS_Self.%s]</c></band>' % (label, field))
    out.append('    <band h="4"/>')
    out.append('    <band h="9" cols="%s"><c col="1" style="head">N п/п</c><c col="2" style="head">Показатели</c>'
               '<c col="3" style="head">Единица измерения</c><c col="4" style="head">Значение</c></band>' % cstr)
    row = '    <band h="5" grow="1" cols="%s"><c col="1" style="cell">%s</c><c col="2" style="cell">%s</c>' \
          '<c col="3" style="val">%s</c><c col="4" style="val">%s</c></band>'
    for num, text, unit, fields in SELF_ROWS:
        if unit is None:
            out.append('    <band h="5.5" grow="1" cols="%s"><c col="1" style="cell" bold="1">%s</c>'
                       '<c col="2" style="cell" bold="1" span="3">%s</c></band>' % (cstr, num, t(text)))
        elif fields in ('BRANCH1', 'BRANCH2'):
            out.append(row % (cstr, num, t(text), unit, '[frDS_Self.p_fil]'))
            value = '[p1_12]' if fields == 'BRANCH1' else '[p2_17a] / [p2_17b]'
            out.append('    <repeat dataset="frDS_Self" if="pzk=1">')
            out.append('  ' + row % (cstr, '', '[fil_name]', unit, value))
            out.append('    </repeat>')
        else:
            out.append(row % (cstr, num, t(text), unit, ' / '.join('[frDS_Self.%s]' % f for f in fields)))
    out.append('  </page>')
    out.append('</report-template>')
    return '\n'.join(out) + '\n'


def main():
    global OUT
    import sys
    if len(sys.argv) > 1:
        OUT = sys.argv[1]
    lay = Layout()
    with open(os.path.join(OUT, '1-trelon.fr3'), 'w', encoding='utf-8') as f:
        f.write(template(lay, FORM_PAGES, False))
    dop = [p[:] for p in DOP_PAGES]
    with open(os.path.join(OUT, '1-trelon_dop.fr3'), 'w', encoding='utf-8') as f:
        f.write(template(lay, dop, True))
    with open(os.path.join(OUT, 'SELF.fr3'), 'w', encoding='utf-8') as f:
        f.write(self_template())


if __name__ == '__main__':
    main()
