#!/usr/bin/python3
"""Writes the shipped report templates (.fr3) and their token files (.rrd) into programfolder/.

One description per form below; the many bill-of-quantities forms share one ruled-table layout:
title, project and section line and column header on every page, word-wrapped cells that grow with
their text, amounts with two decimals, page numbers at the foot. Run it after changing a description
and commit its output:

    /usr/bin/python3 tools/make_report_templates.py
"""

import os
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programfolder")
UNITS_PER_MM = 96.0 / 25.4

# Variables every form may print: the section name and the basic-information rows by their 引用号.
# Declared empty so that a project without such a row prints a blank instead of failing.
VARIABLES = [
    "BDMC",
    "JBXX_GCSX_GCMC", "JBXX_GCSX_HTBH",
    "JBXX_ZB_ZBR", "JBXX_ZB_DLJG", "JBXX_ZB_FDDBR", "JBXX_ZB_BZR", "JBXX_ZB_FHR", "JBXX_ZB_BZSJ",
    "JBXX_TB_TBR", "JBXX_TB_FDDBR", "JBXX_TB_BZR", "JBXX_TB_BZSJ", "JBXX_TB_TBGQ", "JBXX_TB_ZLMB",
    "JBXX_TB_TBBZJ", "JBXX_TB_XMJL", "JBXX_TB_XMJLZZ", "JBXX_TB_QYZZ",
    "YSST_GCHZ_HJ",
]


def u(mm):
    return "%.2f" % (mm * UNITS_PER_MM)


def font_height(points):
    return str(-round(points * 96 / 72))


def memo(name, left, top, width, height, text, size=9, bold=False, face="宋体", halign="haLeft",
         valign="vaCenter", frame=15, stretch=None, wrap=True, hide_zeros=False, number=False, spacing=None,
         expressions=True, highlight=None):
    attrs = [
        ("Name", name), ("Left", u(left)), ("Top", u(top)), ("Width", u(width)), ("Height", u(height)),
        ("Font.Charset", "134"), ("Font.Color", "0"), ("Font.Height", font_height(size)),
        ("Font.Name", face), ("Font.Style", "1" if bold else "0"),
        ("Frame.Typ", str(frame)), ("HAlign", halign), ("VAlign", valign),
        ("WordWrap", "True" if wrap else "False"), ("GapX", "3"), ("GapY", "2"),
    ]
    if not expressions:
        attrs.append(("AllowExpressions", "False"))
    if spacing is not None:
        attrs.append(("LineSpacing", str(spacing)))
    if stretch:
        attrs.append(("StretchMode", stretch))
    if hide_zeros:
        attrs.append(("HideZeros", "True"))
    if number:
        fmt = number if isinstance(number, str) else "%2.2f"
        attrs += [("DisplayFormat.FormatStr", fmt), ("DisplayFormat.Kind", "fkNumeric")]
    if highlight:
        # The same face and size in bold while the condition holds (division rows).
        attrs += [("Highlight.Font.Charset", "134"), ("Highlight.Font.Color", "0"),
                  ("Highlight.Font.Height", font_height(size)), ("Highlight.Font.Name", face),
                  ("Highlight.Font.Style", "1"), ("Highlight.Color", "536870911"), ("Highlight.Condition", highlight)]
    attrs.append(("Text", text))
    return "<TfrxMemoView " + " ".join("%s=%s" % (k, quoteattr(v, {"\n": "&#13;&#10;", "\r": ""})) for k, v in attrs) + "/>"


def band(kind, name, top, height, width, views, extra=()):
    attrs = [("Name", name), ("Height", u(height)), ("Left", "0"), ("Top", u(top)), ("Width", u(width))]
    attrs += list(extra)
    head = "<%s %s>" % (kind, " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs))
    return "\n".join([head] + views + ["</%s>" % kind])


class Page:
    """One report page with paper, margins and bands stacked from the top."""

    def __init__(self, name, landscape=False):
        self.name = name
        self.landscape = landscape
        self.margins = (15, 10, 12, 10) if not landscape else (10, 10, 12, 10)  # left, right, top, bottom
        paper_w = 297 if landscape else 210
        self.width = paper_w - self.margins[0] - self.margins[1]
        self.bands = []
        self.top = 0

    def add(self, kind, name, height, views, extra=()):
        self.bands.append(band(kind, name, self.top, height, self.width, views, extra))
        self.top += height + 2

    def xml(self):
        l, r, t, b = self.margins
        attrs = [("Name", self.name), ("Orientation", "poLandscape" if self.landscape else "poPortrait"),
                 ("PaperWidth", "297" if self.landscape else "210"), ("PaperHeight", "210" if self.landscape else "297"),
                 ("PaperSize", "9"), ("LeftMargin", str(l)), ("RightMargin", str(r)), ("TopMargin", str(t)),
                 ("BottomMargin", str(b))]
        head = "<TfrxReportPage %s>" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs)
        return "\n".join([head] + self.bands + ["</TfrxReportPage>"])


def report(pages):
    variables = "".join('<item Name=%s Value="\'\'"/>' % quoteattr(v) for v in VARIABLES)
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        '<TfrxReport Version="4.9.35" DotMatrixReport="False" IniFile="\\Software\\Fast Reports" '
        'PreviewOptions.Buttons="4095" PreviewOptions.Zoom="1" PrintOptions.Printer="Default" '
        'PrintOptions.PrintOnSheet="0" ReportOptions.Name="" ScriptLanguage="PascalScript">',
        '<Datasets><item DataSetName="Dataset"/></Datasets>',
        '<Variables><item Name=" 工程信息"/>' + variables + "</Variables>",
        '<TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>',
    ] + [p.xml() for p in pages] + ["</TfrxReport>", ""])


# Cell kinds of a column: text left or centred, quantity, money (two decimals), check mark of a Boolean
# column, a whole memo text, a money expression, a centred expression.
def data_cell(name, left, width, height, field, kind, highlight=None):
    f = '<Dataset."%s">' % field
    plain = '[Dataset."%s"]' % field
    text = {"text": plain, "center": plain, "right": plain, "qty": plain,
            "money": "[RoundTo(%s,-2)]" % f, "mark": "[IIF(%s,'√','')]" % f, "raw": field, "raw_center": field,
            "expr_money": "[RoundTo(%s,-2)]" % field, "expr_center": "[%s]" % field}[kind]
    align = {"text": "haLeft", "raw": "haLeft", "center": "haCenter", "mark": "haCenter", "expr_center": "haCenter",
             "raw_center": "haCenter"}
    return memo(name, left, 0, width, height, text, halign=align.get(kind, "haRight"), stretch="smMaxHeight",
                hide_zeros=kind in ("qty", "money", "expr_money"), number=number_format(field, kind),
                highlight=highlight)


# Quantities of a column print with one number of decimals, the finest that a bill states (three, for
# tonnes), so that 397.4, 29707 and 10.485 line up as 397.400, 29707.000 and 10.485.
# Rates (percent) print with two.
QUANTITY_DECIMALS = {"数量": "%2.3f", "管理费": "%2.2f", "规费": "%2.2f", "利润": "%2.2f", "税金": "%2.2f"}


def number_format(field, kind):
    if kind in ("money", "expr_money"):
        return True
    return QUANTITY_DECIMALS.get(field, False) if kind == "qty" else False


# Row kinds as the bill datasets name them: divisions print bold, and only the items (清, 清费, the
# provisional sums 暂, and 费 where a kind is stored as a name) add up to a bill's total; a division
# row repeats its items' sum.
DIVISION = "(<Dataset.\"类别\"> = '根') or (<Dataset.\"类别\"> = '部')"
# The unit-price composition keeps kind codes other than 8, 9 and 10 as stored.
DIVISION_CODES = DIVISION + "".join(" or (<Dataset.\"类别\"> = '%d')" % k for k in range(1, 7))
ITEM = ("(<Dataset.\"类别\"> = '清') or (<Dataset.\"类别\"> = '清费') or (<Dataset.\"类别\"> = '暂') or "
        "(<Dataset.\"类别\"> = '费')")
# Other items form a tree: the top level (Level 1, or 0 and -1 where none was given) holds the amounts
# the lower levels detail.
TOP_LEVEL = "<Dataset.\"Level\"> <= 1"
# The heading row 其他项目 already states the total of the items below it: where it is present the form
# closes with its amount, which must not be added to its own items again; without one, the top level
# adds up.
OTHER_HEADING = "<Dataset.\"引用号\"> = 'YSST_QTXM_HH'"
OTHER_ITEMS_TOTAL = ("=SUM(IIF(%s, RoundTo(<Dataset.\"合计\">,-2), 0),MasterData1) + "
                     "IIF(SUM(IIF(%s, 1, 0),MasterData1) = 0, SUM(IIF(%s, RoundTo(<Dataset.\"合计\">,-2), 0),MasterData1), 0)"
                     % (OTHER_HEADING, OTHER_HEADING, TOP_LEVEL))


def total(field, condition):
    """The footer's sum of a money column over the rows the condition takes, each as the column prints it;
    a condition starting with "=" is the whole expression of the sum."""
    if condition.startswith("="):
        return "(%s)" % condition[1:]
    return "SUM(IIF(%s, RoundTo(<Dataset.\"%s\">,-2), 0),MasterData1)" % (condition, field)


# Where a header breaks when its column is too narrow for it on one line: between the words, not
# before the last character.
HEADER_BREAKS = {"计量单位": "计量\n单位", "机械使用费": "机械\n使用费", "材料补差": "材料\n补差",
                 "修理及替换设备费": "修理及\n替换\n设备费", "台时费合计（元）": "台时费合计\n（元）"}


def header_text(text, width):
    # 10-point characters are 3.53 mm wide, the cell keeps 0.8 mm on each side.
    if text in HEADER_BREAKS and len(text) * 3.53 + 1.6 > width:
        return HEADER_BREAKS[text]
    return text


def ruled_page(title, columns, landscape=False, master=None, details=(), info=True, section=True, highlight=None,
               filter=None, totals=None, capitals=False):
    """A ruled table over "Dataset": columns are (header, width mm, field, kind[, group header]).

    highlight: condition under which a row prints bold; filter: condition a row must meet to print;
    totals: {field: condition} of the money columns summed in a closing 合计 row, whose label states the
    amount in capital figures too when `capitals` (forms with one amount column)."""
    page = Page("Page1", landscape)
    w = page.width
    total = sum(c[1] for c in columns)
    assert abs(total - w) < 0.01, "%s: columns %.1f mm, page %.1f mm" % (title, total, w)
    header = [memo("Title", 0, 0, w, 11, title, size=16, bold=True, face="黑体", halign="haCenter", frame=0)]
    if info:
        header.append(memo("ProjectName", 0, 12, w * 0.62, 6, "工程名称：[JBXX_GCSX_GCMC]", size=10, frame=0))
    if info and section:
        header.append(memo("SectionName", w * 0.62, 12, w * 0.38, 6, "标段：[BDMC]", size=10, frame=0, halign="haRight"))
    page.add("TfrxPageHeader", "PageHeader1", 19 if info else 13, header)

    grouped = any(len(c) > 4 for c in columns)
    row_h = 6 if grouped else 10
    heads = []
    x = 0
    i = 0
    while i < len(columns):
        c = columns[i]
        group = c[4] if len(c) > 4 else None
        if group:
            j = i
            span = 0
            while j < len(columns) and len(columns[j]) > 4 and columns[j][4] == group:
                span += columns[j][1]
                j += 1
            heads.append(memo("HG%d" % i, x, 0, span, row_h, group, size=10, bold=True, halign="haCenter"))
            sx = x
            for k in range(i, j):
                heads.append(memo("H%d" % k, sx, row_h, columns[k][1], row_h, header_text(columns[k][0], columns[k][1]),
                                  size=10, bold=True,
                                  halign="haCenter", stretch="smMaxHeight"))
                sx += columns[k][1]
            x = sx
            i = j
        else:
            heads.append(memo("H%d" % i, x, 0, c[1], row_h * (2 if grouped else 1), header_text(c[0], c[1]), size=10,
                              bold=True,
                              halign="haCenter", stretch="smMaxHeight"))
            x += c[1]
            i += 1
    page.add("TfrxColumnHeader", "ColumnHeader1", row_h * (2 if grouped else 1), heads, [("Stretched", "True")])

    if master is None:
        cells = []
        x = 0
        for i, c in enumerate(columns):
            cells.append(data_cell("D%d" % i, x, c[1], 7, c[2], c[3], highlight))
            x += c[1]
        master = (7, cells)
    extra = [("DataSet", "frxDataset"), ("DataSetName", "Dataset"), ("RowCount", "0"), ("Stretched", "True")]
    if filter:
        extra.append(("Filter", filter))
    page.add("TfrxMasterData", "MasterData1", master[0], master[1], extra)
    for i, (dataset, height, views) in enumerate(details):
        page.add("TfrxDetailData", "DetailData%d" % (i + 1), height, views,
                 [("DataSetName", dataset), ("RowCount", "0"), ("Stretched", "True")])
    if totals:
        page.add("TfrxFooter", "Footer1", 8, total_row(columns, totals, capitals), [("Stretched", "True")])
    page_footer(page)
    return page


def total_row(columns, totals, capitals):
    """合计 under the table: the label spans the columns before the first sum, each summed column shows
    its sum, the others stay empty cells so the ruling closes."""
    first = min(i for i, c in enumerate(columns) if c[2] in totals)
    label_width = sum(c[1] for c in columns[:first])
    label = "合  计"
    if capitals:
        (field, condition), = totals.items()
        amount = total(field, condition)
        label = "合计[IIF(%s = 0, '', '（大写：' + RMB(%s) + '）')]" % (amount, amount)
    views = [memo("TotalLabel", 0, 0, label_width, 8, label, size=10, bold=True, halign="haCenter",
                  stretch="smMaxHeight")]
    x = label_width
    for i in range(first, len(columns)):
        c = columns[i]
        if c[2] in totals:
            views.append(memo("Total%d" % i, x, 0, c[1], 8, "[%s]" % total(c[2], totals[c[2]]), size=9, bold=True,
                              halign="haRight", stretch="smMaxHeight", hide_zeros=True, number=True))
        else:
            views.append(memo("Total%d" % i, x, 0, c[1], 8, "", stretch="smMaxHeight"))
        x += c[1]
    return views


def page_footer(page):
    page.add("TfrxPageFooter", "PageFooter1", 9,
             [memo("PageNo", 0, 2, page.width, 6, "第 [Page#] 页 共 [TotalPages#] 页", size=9, frame=0,
                   halign="haCenter")])


def free_page(items, height=262):
    """A page without a table (covers, letters). Items are ("text", top, height, text, size, bold, align)
    or ("field", top, label, value, note): a label, its value on an underline and a note such as
    "（盖单位章）", in columns so that the colons line up."""
    page = Page("Page1")
    w = page.width
    out = []
    for i, item in enumerate(items):
        if item[0] == "text":
            _, top, h, text, size, bold, align = item
            out.append(memo("Text%d" % i, 0, top, w, h, text, size=size, bold=bold, face="黑体" if bold else "宋体",
                            halign=align, valign="vaTop", frame=0, spacing=8 if size <= 12 else None))
        else:
            _, top, label, value, note = item
            out.append(memo("Label%d" % i, 8, top, 66, 8, label, size=12, halign="haRight", valign="vaBottom", frame=0))
            # Without a note the underline runs to the margin: capital amounts need the room.
            out.append(memo("Value%d" % i, 74, top, 72 if note else w - 74, 8, value, size=12, halign="haCenter",
                            valign="vaBottom", frame=8, wrap=False))
            if note:
                out.append(memo("Note%d" % i, 147, top, 38, 8, note, size=11, valign="vaBottom", frame=0))
    page.add("TfrxReportTitle", "ReportTitle1", height, out)
    return page


# The bid's construction period in calendar days: a bare number gains its unit, a text that already
# states days is printed as typed.
DURATION = ("[IIF(JBXX_TB_TBGQ='', '', IIF(Pos('天', JBXX_TB_TBGQ) > 0, JBXX_TB_TBGQ, JBXX_TB_TBGQ + '日历天'))]")


# ---- Column sets of the forms ------------------------------------------------------------------

def boq_tender():
    return [("序号", 11, "序号", "center"), ("项目编码", 25, "项目编码", "center"), ("项目名称", 38, "名称", "text"),
            ("项目特征", 46, "项目特征", "text"), ("计量单位", 13, "单位", "center"), ("工程数量", 22, "数量", "qty"),
            ("主要技术条款编码", 18, "主要技术条款编码", "center"), ("备注", 12, "备注", "text")]


def boq_bid():
    return [("序号", 9, "序号", "center"), ("项目编码", 23, "项目编码", "center"), ("项目名称", 28, "名称", "text"),
            ("项目特征", 29, "项目特征", "text"), ("计量单位", 10, "单位", "center"), ("工程数量", 18, "数量", "qty"),
            ("单价（元）", 19, "建安单价", "money"), ("合价（元）", 22, "建安合价", "money"),
            ("主要技术条款编码", 16, "主要技术条款编码", "center"), ("备注", 11, "备注", "text")]


def boq_bid_equipment():
    # Equipment forms price installation and equipment apart: landscape with grouped price columns.
    return [("序号", 12, "序号", "center"), ("项目编码", 26, "项目编码", "center"), ("项目名称", 40, "名称", "text"),
            ("项目特征", 42, "项目特征", "text"), ("计量单位", 13, "单位", "center"), ("工程数量", 20, "数量", "qty"),
            ("安装费", 22, "建安单价", "money", "单价（元）"), ("设备费", 22, "设备费单价", "money", "单价（元）"),
            ("安装费", 24, "建安合价", "money", "合价（元）"), ("设备费", 24, "设备费合价", "money", "合价（元）"),
            ("主要技术条款编码", 20, "主要技术条款编码", "center"), ("备注", 12, "备注", "text")]


def measures(bid):
    if bid:
        return [("序号", 12, "序号", "center"), ("项目编码", 26, "项目编码", "center"), ("项目名称", 50, "名称", "text"),
                ("计量单位", 14, "单位", "center"), ("工程数量", 19, "数量", "qty"), ("单价（元）", 22, "建安单价", "money"),
                ("合价（元）", 27, "建安合价", "money"), ("备注", 15, "备注", "text")]
    return [("序号", 14, "序号", "center"), ("项目编码", 28, "项目编码", "center"), ("项目名称", 68, "名称", "text"),
            ("计量单位", 16, "单位", "center"), ("工程数量", 24, "数量", "qty"), ("备注", 35, "备注", "text")]


# Divisions inserted under a module total (Level 2) are indented and numbered in brackets.
SUMMARY_NUMBER = ("[IIF(<Dataset.\"Level\">=2, '(' + <Dataset.\"序号\"> + ')', <Dataset.\"序号\">)]")
SUMMARY_TOTAL = ("[IIF(<Dataset.\"Level\">=2, '　　', '')]""[Dataset.\"项目名称\"][IIF(<Dataset.\"引用号\">='YSST_GCHZ_HJ', "
                 "'（大写：' + RMB(<Dataset.\"合计\">) + '）', '')]")


# The summary's grand total row prints bold.
GRAND_TOTAL = "<Dataset.\"引用号\"> = 'YSST_GCHZ_HJ'"


def summary(bid):
    return [("序号", 15, SUMMARY_NUMBER, "raw_center"), ("工程项目名称", 95, SUMMARY_TOTAL, "raw"),
            ("金额（元）", 45, "合计", "money"), ("备注", 30, "备注", "text")]


def other_items():
    return [("序号", 15, "序号", "center"), ("项目名称", 90, "项目名称", "text"), ("金额（元）", 45, "合计", "money"),
            ("备注", 35, "备注", "text")]


def sporadic(bid):
    if bid:
        return [("序号", 12, "序号", "center"), ("名称", 48, "项目名称", "text"), ("型号规格", 30, "型号规格", "text"),
                ("计量单位", 15, "单位", "center"), ("数量", 20, "数量", "qty"), ("单价（元）", 25, "单价", "money"),
                ("合价（元）", 35, "合计", "money")]
    return [("序号", 15, "序号", "center"), ("名称", 60, "项目名称", "text"), ("型号规格", 40, "型号规格", "text"),
            ("计量单位", 20, "单位", "center"), ("数量", 20, "数量", "qty"), ("备注", 30, "备注", "text")]


def owner_materials(bid):
    if bid:
        return [("序号", 14, "序号", "center"), ("材料名称", 45, "材料名称", "text"), ("型号规格", 35, "型号规格", "text"),
                ("计量单位", 17, "计量单位", "center"), ("供应价（元）", 25, "供应单价", "money"),
                ("预算价（元）", 25, "预算价", "money"), ("备注", 24, "备注", "text")]
    return [("序号", 14, "序号", "center"), ("材料名称", 45, "材料名称", "text"), ("型号规格", 35, "型号规格", "text"),
            ("计量单位", 17, "计量单位", "center"), ("供应价（元）", 26, "供应单价", "money"),
            ("供应条件", 28, "供应条件", "text"), ("备注", 20, "备注", "text")]


def owner_facilities():
    return [("序号", 15, "序号", "center"), ("名称", 55, "材料名称", "text"), ("型号规格", 40, "型号规格", "text"),
            ("计量单位", 20, "计量单位", "center"), ("数量", 25, "数量", "qty"), ("备注", 30, "备注", "text")]


def owner_equipment():
    return [("序号", 14, "序号", "center"), ("设备名称", 45, "材料名称", "text"), ("型号规格", 34, "型号规格", "text"),
            ("计量单位", 16, "计量单位", "center"), ("数量", 22, "数量", "qty"), ("折旧费（元/台时）", 26, "单价", "money"),
            ("备注", 28, "备注", "text")]


def fee_rates():
    return [("序号", 15, "序号", "center"), ("工程类别", 60, "费率名称", "text"), ("管理费（%）", 22, "管理费", "qty"),
            ("规费（%）", 22, "规费", "qty"), ("利润（%）", 22, "利润", "qty"), ("税金（%）", 22, "税金", "qty"),
            ("备注", 22, "备注", "text")]


def lump_sum_breakdown():
    return [("序号", 12, "序号", "center"), ("项目编码", 26, "项目编码", "center"), ("项目名称及分解内容", 55, "名称", "text"),
            ("计量单位", 14, "单位", "center"), ("工程数量", 22, "数量", "qty"), ("单价（元）", 24, "建安单价", "money"),
            ("合价（元）", 32, "建安合价", "money")]


def unit_price_composition():
    return [("序号", 12, "序号", "center"), ("项目编码", 24, "项目编码", "center"), ("项目名称", 36, "名称", "text"),
            ("单位", 10, "单位", "center"), ("人工费", 16, "人工费", "money"), ("材料费", 16, "材料费", "money"),
            ("机械使用费", 16, "机械费", "money"), ("其他费", 14, "其他费", "money"), ("措施费", 14, "措施费", "money"),
            ("管理费", 14, "管理费", "money"), ("规费", 14, "规费", "money"), ("利润", 14, "利润", "money"),
            ("材料补差", 14, "材料补差", "money"), ("税金", 14, "税金", "money"), ("单价（元）", 18, "建安单价", "money"),
            ("单价组合", 31, "单价组合", "text")]


def basic_prices():
    return [("序号", 10, "序号", "center"), ("名称", 36, "材料名称", "text"), ("型号规格", 22, "型号规格", "text"),
            ("计量单位", 14, "计量单位", "center"), ("预算价格（元）", 24, "单价", "money"),
            ("人工费", 22, "人工费", "money", "其中"), ("材料费", 22, "材料费", "money", "其中"),
            ("机械使用费", 22, "机械使用费", "money", "其中"), ("备注", 13, "备注", "text")]


def utility_price():
    return [("序号", 12, "序号", "center"), ("名称", 45, "名称", "text"), ("单位", 15, "单位", "center"),
            ("计算公式", 63, "计算公式", "text"), ("单价（元）", 25, "合计", "money"), ("备注", 25, "备注", "text")]


def gravel():
    return [("序号", 12, "序号", "center"), ("名称", 40, "名称", "text"), ("单位", 14, "单位", "center"),
            ("计算公式", 49, "计算公式", "text"), ("单价（元）", 20, "单价", "money"), ("系数", 15, "系数", "qty"),
            ("合计（元）", 20, "合计", "money"), ("备注", 15, "备注", "text")]


def gravel_process():
    return [("序号", 12, "序号", "center"), ("工序名称", 50, "名称", "text"), ("单价组成", 93, "单价组成", "text"),
            ("单价（元）", 30, "单价", "money")]


def mix():
    return [("序号", 12, "序号", "center"), ("编码", 22, "编码", "center"), ("混凝土强度等级", 24, "混凝土强度", "center"),
            ("水泥强度等级", 20, "水泥强度", "center"), ("级配", 14, "级配", "center"), ("水灰比", 16, "水灰比", "qty"),
            ("水泥（kg）", 18, "水泥", "qty", "预算量"), ("砂（m³）", 18, "砂", "qty", "预算量"), ("石（m³）", 18, "石", "qty", "预算量"),
            ("水（m³）", 18, "水", "qty", "预算量"), ("粉煤灰（kg）", 18, "粉煤灰", "qty", "预算量"),
            ("外加剂（kg）", 18, "外加剂", "qty", "预算量"), ("单价（元）", 24, "单价", "money"), ("备注", 37, "备注", "text")]


FUEL = ("<Dataset.\"汽油费用\">+<Dataset.\"柴油费用\">+<Dataset.\"电费用\">+<Dataset.\"风费用\">+"
        "<Dataset.\"水费用\">+<Dataset.\"煤费用\">+<Dataset.\"木柴费用\">")


def machines():
    return [("序号", 10, "序号", "center"), ("编码", 18, "编码", "center"), ("机械名称", 42, "机械名称", "text"),
            ("型号规格", 27, "型号规格", "text"), ("折旧费", 18, "折旧费", "money", "一类费用（元）"),
            ("修理及替换设备费", 18, "维修费", "money", "一类费用（元）"), ("安拆费", 18, "安拆费", "money", "一类费用（元）"),
            ("小计", 20, "一类费用", "money", "一类费用（元）"), ("人工", 18, "人工费用", "money", "二类费用（元）"),
            ("动力燃料", 20, FUEL, "expr_money", "二类费用（元）"),
            ("小计", 20, "二类费用", "money", "二类费用（元）"), ("台时费合计（元）", 22, "合计", "money"),
            ("备注", 26, "备注", "text")]


def main_materials():
    return [("序号", 12, "序号", "center"), ("编码", 22, "编码", "center"), ("材料名称", 45, "材料名称", "text"),
            ("型号规格", 30, "型号规格", "text"), ("计量单位", 14, "计量单位", "center"), ("预算价格（元）", 24, "单价", "money"),
            ("限价（元）", 22, "限价", "money"), ("备注", 16, "备注", "text")]


def material_quantities():
    return [("序号", 12, "序号", "center"), ("编码", 22, "编码", "center"), ("材料名称", 50, "材料名称", "text"),
            ("型号规格", 35, "型号规格", "text"), ("计量单位", 16, "计量单位", "center"), ("数量", 30, "数量", "qty"),
            ("备注", 20, "备注", "text")]


def evaluated_items():
    # Only the items marked for the evaluation print (the filter below), under their module's heading.
    return [("序号", 12, "序号", "center"), ("项目编码", 26, "项目编码", "center"), ("项目名称", 61, "名称", "text"),
            ("计量单位", 14, "单位", "center"), ("工程数量", 22, "数量", "qty"), ("单价（元）", 22, "建安单价", "money"),
            ("合价（元）", 28, "建安合价", "money")]


# The module headings of the evaluated items carry no kind; the items are 清 or 清费.
EVALUATED = "<Dataset.\"主要清单\">"
MODULE_HEADING = "<Dataset.\"类别\"> = ''"


def evaluated_materials():
    return [("序号", 12, "序号", "center"), ("编码", 22, "编码", "center"), ("材料名称", 48, "材料名称", "text"),
            ("型号规格", 32, "型号规格", "text"), ("计量单位", 15, "计量单位", "center"), ("单价（元）", 26, "单价", "money"),
            ("参与评审", 14, "IsPSCLORSB", "mark"), ("备注", 16, "备注", "text")]


def check_columns():
    return [("项目名称", 45, "项目名称", "text"), ("检查描述", 70, "检查描述", "text"), ("行号", 14, "行号", "center"),
            ("编码", 28, "编码", "center"), ("名称", 50, "名称", "text"), ("填报值", 35, "填报值", "right"),
            ("计算值", 35, "计算值", "right")]


# ---- Forms whose page is not one ruled table -----------------------------------------------------

def tender_cover():
    return [free_page([
        ("text", 50, 14, "[JBXX_GCSX_GCMC]", 22, True, "haCenter"),
        ("text", 80, 20, "工 程 量 清 单", 28, True, "haCenter"),
        ("field", 140, "合同编号：", "[JBXX_GCSX_HTBH]", ""),
        ("field", 154, "招标人：", "[JBXX_ZB_ZBR]", "（单位盖章）"),
        ("field", 168, "招标代理机构：", "[JBXX_ZB_DLJG]", "（单位盖章）"),
        ("field", 182, "法定代表人或其委托代理人：", "[JBXX_ZB_FDDBR]", "（签字或盖章）"),
        ("field", 196, "编制人：", "[JBXX_ZB_BZR]", "（签字及盖专用章）"),
        ("field", 210, "复核人：", "[JBXX_ZB_FHR]", "（签字及盖专用章）"),
        ("field", 236, "编制时间：", "[JBXX_ZB_BZSJ]", ""),
    ])]


def explanation_page(title):
    page = Page("Page1")
    w = page.width
    page.add("TfrxPageHeader", "PageHeader1", 19, [
        memo("Title", 0, 0, w, 11, title, size=16, bold=True, face="黑体", halign="haCenter", frame=0),
        memo("ProjectName", 0, 12, w, 6, "工程名称：[JBXX_GCSX_GCMC]", size=10, frame=0)])
    # The project's explanation text goes into Rich1; it may run over several pages.
    page.add("TfrxMasterData", "MasterData1", 12,
             [memo("Rich1", 0, 0, w, 12, "", size=11, valign="vaTop", frame=0, stretch="smActualHeight",
                   expressions=False)],
             [("RowCount", "1"), ("Stretched", "True"), ("AllowSplit", "True")])
    page_footer(page)
    return [page]


def bid_letter():
    letter = free_page([
        ("text", 10, 14, "投  标  函", 22, True, "haCenter"),
        ("text", 32, 8, "致：[JBXX_ZB_ZBR]", 12, False, "haLeft"),
        ("text", 44, 110,
         "    1．我方已仔细研究了[JBXX_GCSX_GCMC]招标文件的全部内容，愿意以人民币（大写）"
         "[IIF(YSST_GCHZ_HJ='', '', RMB(YSST_GCHZ_HJ))]（¥[IIF(YSST_GCHZ_HJ='', '', RoundTo(YSST_GCHZ_HJ,-2))]元）"
         "的投标总报价，工期" + DURATION + "，按合同约定实施和完成承包工程，修补工程中的任何缺陷，"
         "工程质量达到[JBXX_TB_ZLMB]。\n"
         "    2．我方承诺在投标有效期内不修改、撤销投标文件。\n"
         "    3．随同本投标函提交投标保证金一份，金额为人民币（大写）"
         "[IIF(JBXX_TB_TBBZJ='', '', RMB(JBXX_TB_TBBZJ))]（¥[IIF(JBXX_TB_TBBZJ='', '', RoundTo(JBXX_TB_TBBZJ,-2))]元）。\n"
         "    4．如我方中标：\n"
         "    （1）我方承诺在收到中标通知书后，在中标通知书规定的期限内与你方签订合同。\n"
         "    （2）随同本投标函递交的投标函附录属于合同文件的组成部分。\n"
         "    （3）我方承诺按照招标文件规定向你方递交履约担保。\n"
         "    （4）我方承诺在合同约定的期限内完成并移交全部合同工程。\n"
         "    5．我方在此声明，所递交的投标文件及有关资料内容完整、真实和准确。",
         12, False, "haLeft"),
        ("field", 170, "投标人：", "[JBXX_TB_TBR]", "（盖单位章）"),
        ("field", 184, "法定代表人或其委托代理人：", "[JBXX_TB_FDDBR]", "（签字）"),
        ("field", 198, "项目经理：", "[JBXX_TB_XMJL]", ""),
        ("field", 224, "日期：", "[JBXX_TB_BZSJ]", ""),
    ])
    return [letter, letter_appendix()]


# The appendix lists the contract terms the bidder commits to, by their clause numbers.
APPENDIX = [
    ("1", "项目经理", "1.1.2.4", "姓名：[JBXX_TB_XMJL]  [JBXX_TB_XMJLZZ]"),
    ("2", "工期", "1.1.4.3", DURATION),
    ("3", "缺陷责任期", "1.1.4.5", ""),
    ("4", "履约担保金额", "4.2", ""),
    ("5", "逾期竣工违约金", "11.5", ""),
    ("6", "逾期竣工违约金最高限额", "11.5", ""),
    ("7", "质量标准", "13.1", "[JBXX_TB_ZLMB]"),
    ("8", "价格调整的差额计算", "16.1.1", ""),
    ("9", "预付款额度", "17.2.1", ""),
    ("10", "质量保证金扣留百分比", "17.4.1", ""),
    ("11", "投标保证金", "", "[IIF(JBXX_TB_TBBZJ='', '', RoundTo(JBXX_TB_TBBZJ,-2) + ' 元')]"),
]


def letter_appendix():
    page = Page("Page2")
    w = page.width
    page.add("TfrxPageHeader", "PageHeader1", 19, [
        memo("Title", 0, 0, w, 11, "投标函附录", size=16, bold=True, face="黑体", halign="haCenter", frame=0),
        memo("ProjectName", 0, 12, w, 6, "工程名称：[JBXX_GCSX_GCMC]", size=10, frame=0)])
    widths = [15, 55, 30, 60, 25]
    heads = ["序号", "条款名称", "合同条款号", "约定内容", "备注"]
    xs = [sum(widths[:i]) for i in range(len(widths))]
    views = [memo("H%d" % i, xs[i], 0, widths[i], 10, heads[i], size=10, bold=True, halign="haCenter")
             for i in range(len(widths))]
    for r, row in enumerate(APPENDIX):
        top = 10 + r * 9
        for i, text in enumerate(list(row) + [""]):
            views.append(memo("C%d_%d" % (r, i), xs[i], top, widths[i], 9, text, size=10,
                              halign="haCenter" if i in (0, 2) else "haLeft"))
    page.add("TfrxReportSummary", "ReportSummary1", 10 + 9 * len(APPENDIX), views)
    page_footer(page)
    return page


def bid_cover():
    return [free_page([
        ("text", 50, 14, "[JBXX_GCSX_GCMC]", 22, True, "haCenter"),
        ("text", 80, 20, "投 标 文 件", 28, True, "haCenter"),
        ("text", 104, 9, "（已标价工程量清单）", 14, False, "haCenter"),
        ("field", 154, "投标人：", "[JBXX_TB_TBR]", "（盖单位章）"),
        ("field", 168, "法定代表人或其委托代理人：", "[JBXX_TB_FDDBR]", "（签字）"),
        ("field", 182, "编制人：", "[JBXX_TB_BZR]", "（签字及盖专用章）"),
        ("field", 236, "编制时间：", "[JBXX_TB_BZSJ]", ""),
    ])]


def bid_total():
    return [free_page([
        ("text", 40, 16, "投 标 总 价", 26, True, "haCenter"),
        ("field", 80, "工程名称：", "[JBXX_GCSX_GCMC]", ""),
        ("field", 94, "合同编号：", "[JBXX_GCSX_HTBH]", ""),
        ("field", 108, "招标人：", "[JBXX_ZB_ZBR]", ""),
        ("field", 122, "投标总价（小写）：", "[IIF(YSST_GCHZ_HJ='', '', '¥' + RoundTo(YSST_GCHZ_HJ,-2))]", "元"),
        ("field", 136, "（大写）：", "[IIF(YSST_GCHZ_HJ='', '', RMB(YSST_GCHZ_HJ))]", ""),
        ("field", 164, "投标人：", "[JBXX_TB_TBR]", "（盖单位章）"),
        ("field", 178, "法定代表人或其委托代理人：", "[JBXX_TB_FDDBR]", "（签字）"),
        ("field", 192, "编制人：", "[JBXX_TB_BZR]", "（签字及盖专用章）"),
        ("field", 236, "编制时间：", "[JBXX_TB_BZSJ]", ""),
    ])]


def quota_analysis():
    """Unit price analysis: each quota row with its resources and fees beneath it."""
    w = 185
    cols = [("序号", 12), ("编码", 24), ("名称及规格", 56), ("单位", 15), ("数量", 24), ("单价（元）", 24), ("合价（元）", 30)]
    assert sum(c[1] for c in cols) == w
    xs = [sum(c[1] for c in cols[:i]) for i in range(len(cols))]
    dehl = "frxDatasetDehl"
    deqf = "frxDatasetDeqf"
    res_views = [
        memo("R0", xs[0], 0, cols[0][1], 6, '[%s."序号"]' % dehl, halign="haCenter", stretch="smMaxHeight"),
        memo("R1", xs[1], 0, cols[1][1], 6, '[%s."编码"]' % dehl, halign="haCenter", stretch="smMaxHeight"),
        memo("R2", xs[2], 0, cols[2][1], 6, '[%s."材料名称"] [%s."型号规格"]' % (dehl, dehl), stretch="smMaxHeight"),
        memo("R3", xs[3], 0, cols[3][1], 6, '[%s."计量单位"]' % dehl, halign="haCenter", stretch="smMaxHeight"),
        memo("R4", xs[4], 0, cols[4][1], 6, '[%s."数量"]' % dehl, halign="haRight", stretch="smMaxHeight", hide_zeros=True),
        memo("R5", xs[5], 0, cols[5][1], 6, '[RoundTo(<%s."单价">,-2)]' % dehl, halign="haRight", stretch="smMaxHeight",
             hide_zeros=True, number=True),
        memo("R6", xs[6], 0, cols[6][1], 6, '[RoundTo(<%s."数量">*<%s."单价">,-2)]' % (dehl, dehl), halign="haRight",
             stretch="smMaxHeight", hide_zeros=True, number=True),
    ]
    fee_views = [
        memo("F0", xs[0], 0, cols[0][1], 6, '[%s."序号"]' % deqf, halign="haCenter", stretch="smMaxHeight"),
        memo("F1", xs[1], 0, cols[1][1] + cols[2][1], 6, '[%s."费率名称"]' % deqf, stretch="smMaxHeight"),
        memo("F3", xs[3], 0, cols[3][1], 6, '[%s."单位"]' % deqf, halign="haCenter", stretch="smMaxHeight"),
        memo("F4", xs[4], 0, cols[4][1], 6, '[%s."费率值"]' % deqf, halign="haRight", stretch="smMaxHeight", hide_zeros=True),
        memo("F5", xs[5], 0, cols[5][1], 6, "", stretch="smMaxHeight"),
        memo("F6", xs[6], 0, cols[6][1], 6, '[RoundTo(<%s."金额">,-2)]' % deqf, halign="haRight", stretch="smMaxHeight",
             hide_zeros=True, number=True),
    ]
    # Each analysis names the bill items it prices, so that a reader finds its page from the bill.
    head = [memo("Q0", 0, 0, w, 14,
                 '清单项目：[Dataset."清单项目"]\n'
                 '定额编号：[Dataset."项目编码"]    [Dataset."名称"]    '
                 '定额单位：[Dataset."单位"]    单价：[RoundTo(<Dataset."建安单价">,-2)] 元',
                 size=10, bold=True, stretch="smMaxHeight")]
    # Resources first, then the fees built on them (opening with their 直接费), as a unit price
    # analysis reads.
    return [ruled_page("单价计算表", [(c[0], c[1], "", "text") for c in cols], master=(14, head),
                       details=[(dehl, 6, res_views), (deqf, 6, fee_views)])]


# ---- The forms -----------------------------------------------------------------------------------

def table(title, columns, landscape=False, **options):
    return lambda: [ruled_page(title, columns, landscape, **options)]


def bill(title, columns, landscape=False, amounts=("建安合价",), tender=False):
    """A bill of quantities: divisions bold; priced bills close with the items' total."""
    if tender:
        return table(title, columns, landscape, highlight=DIVISION)
    return table(title, columns, landscape, highlight=DIVISION, totals={a: ITEM for a in amounts},
                 capitals=len(amounts) == 1)


TENDER = [
    ("表2-1 封面", "JBXX", tender_cover),
    ("表2-2 填表说明", "JBXXEX", lambda: explanation_page("填表说明")),
    ("表2-3 总说明", "JBXXEX", lambda: explanation_page("总说明")),
    ("表2-4 工程量清单汇总表", "GCHZ", table("工程量清单汇总表", summary(False), highlight=GRAND_TOTAL)),
    ("表2-5 建筑工程分类分项工程量清单", "JZGC", bill("建筑工程分类分项工程量清单", boq_tender(), tender=True)),
    ("表2-6 机电设备及安装工程分类分项工程量清单", "JDGC",
     bill("机电设备及安装工程分类分项工程量清单", boq_tender(), tender=True)),
    ("表2-7 金属结构设备及安装工程分类分项工程量清单", "JSGC",
     bill("金属结构设备及安装工程分类分项工程量清单", boq_tender(), tender=True)),
    ("表2-8 措施项目清单", "CSXM", bill("措施项目清单", measures(False), tender=True)),
    ("表2-9 其他项目清单", "QTXM", table("其他项目清单", other_items(), totals={"合计": OTHER_ITEMS_TOTAL}, capitals=True)),
    ("表2-10 零星工作项目清单", "LXXM", table("零星工作项目清单", sporadic(False))),
    ("表2-11 招标人供应材料价格表", "RCJ_JGCL", table("招标人供应材料价格表", owner_materials(False))),
    ("表2-12 招标人提供施工设施表", "RCJ_JGJX", table("招标人提供施工设施表", owner_facilities())),
    ("表2-13 招标人提供施工设备表", "RCJ_JGJX", table("招标人提供施工设备表", owner_equipment())),
]

# Report numbers 3 to 18 are the per-section forms; related forms share a number so that all of
# them fit that range (19 is the merged other-specialty item).
BID = [
    ("表3-0 投标函及附录", "JBXX", bid_letter),
    ("表3-1 封面", "JBXX", bid_cover),
    ("表3-2 投标总价", "JBXX", bid_total),
    ("表3-3 工程量清单计价汇总表", "GCHZ", table("工程量清单计价汇总表", summary(True), highlight=GRAND_TOTAL)),
    ("表3-4 建筑工程分类分项工程量清单计价表", "JZGC", bill("建筑工程分类分项工程量清单计价表", boq_bid())),
    ("表3-5 机电设备及安装工程分类分项工程量清单计价表", "JDGC",
     bill("机电设备及安装工程分类分项工程量清单计价表", boq_bid_equipment(), True, ("建安合价", "设备费合价"))),
    ("表3-6 金属结构设备及安装工程分类分项工程量清单计价表", "JSGC",
     bill("金属结构设备及安装工程分类分项工程量清单计价表", boq_bid_equipment(), True, ("建安合价", "设备费合价"))),
    ("表3-7 措施项目清单计价表", "CSXM", bill("措施项目清单计价表", measures(True))),
    ("表3-8 其他项目清单计价表", "QTXM", table("其他项目清单计价表", other_items(), totals={"合计": OTHER_ITEMS_TOTAL}, capitals=True)),
    ("表3-9 零星工作项目计价表", "LXXM", table("零星工作项目计价表", sporadic(True))),
    ("表3-10 工程量清单单价组合表", "GCLQD",
     table("工程量清单单价组合表", unit_price_composition(), True, highlight=DIVISION_CODES)),
    ("表3-11 单价计算表", "GCLQDEX", quota_analysis),
    ("表3-12 电、风、水、砂石基础单价汇总表", "RCJ_DFS", table("电、风、水、砂石基础单价汇总表", basic_prices())),
    # Forms that share a number print in this order (the print window's built-in titles).
    ("表3-13 电价计算表", "DDJ", table("电价计算表", utility_price())),
    ("表3-13 风价计算表", "FDJ", table("风价计算表", utility_price())),
    ("表3-13 水价计算表", "SDJ", table("水价计算表", utility_price())),
    ("表3-14 砂石料单价计算表", "SSL", table("砂石料单价计算表", gravel())),
    ("表3-14 砂石料工序单价列表", "SSLGX", table("砂石料工序单价列表", gravel_process())),
    ("表3-15 混凝土（砂浆）配合比材料费表", "PHB", table("混凝土（砂浆）配合比材料费表", mix(), True)),
    ("表3-16 施工机械台时费汇总表", "JXTB", table("施工机械台时费汇总表", machines(), True)),
    ("表3-17 主要材料预算价格汇总表", "RCJ_ZYCL", table("主要材料预算价格汇总表", main_materials())),
    ("表3-17 主要材料用量", "RCJ_ZYCL", table("主要材料用量", material_quantities())),
    ("表3-18 参与商务标评审的工程量清单项目表", "JOINPSQD",
     table("参与商务标评审的工程量清单项目表", evaluated_items(), filter=EVALUATED, highlight=MODULE_HEADING,
           totals={"建安合价": "not (%s)" % MODULE_HEADING}, capitals=True)),
    ("表3-18 参与商务标评审的主要材料和设备价格表", "RCJ_ZYCL",
     table("参与商务标评审的主要材料和设备价格表", evaluated_materials())),
    ("表3-18 招标人供应材料价格汇总表", "ZBCLHZ", table("招标人供应材料价格汇总表", owner_materials(True))),
    ("表3-20 工程单价费（税）率汇总表", "FL", table("工程单价费（税）率汇总表", fee_rates())),
    # Each lump-sum item in bold, its breakdown below it; the total adds the items.
    ("表3-21 总价项目分类分项工程分解表", "ZJXMFJ",
     table("总价项目分类分项工程分解表", lump_sum_breakdown(), highlight="<Dataset.\"类别\"> <> '定'",
           totals={"建安合价": ITEM}, capitals=True)),
]

# The check report covers the whole project, every section in it: no section line.
CHECK = [("符合性检查报表", None, lambda: [ruled_page("符合性检查报表", check_columns(), True, section=False)])]


def write(folder, forms):
    path = os.path.join(ROOT, folder)
    os.makedirs(path, exist_ok=True)
    for name, token, build in forms:
        with open(os.path.join(path, name + ".fr3"), "w", encoding="utf-8", newline="\n") as f:
            f.write(report(build()))
        if token:
            # Token files are INI files of the program folder: GBK with CRLF line ends.
            text = "[DataSet]\r\nToken=%s\r\n" % token
            with open(os.path.join(path, name + ".rrd"), "wb") as f:
                f.write(text.encode("gbk"))


def main():
    write("招标报表", TENDER)
    write("投标报表", BID)
    write("检查报表", CHECK)
    return 0


if __name__ == "__main__":
    sys.exit(main())
