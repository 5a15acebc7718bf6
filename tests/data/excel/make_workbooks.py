#!/usr/bin/python3
"""Writes the workbooks of the Excel tests with real peers: openpyxl (.xlsx) and xlwt (.xls).

usage: make_workbooks.py FOLDER
"""
import datetime
import re
import sys
import zipfile

import openpyxl
import xlwt

out = sys.argv[1]

# A bill as a tenderer keeps it: title row merged over the columns, a caption row, division rows (部
# and level numbers), bill items with numeric and text codes (类别 清 or 8), a blank row, a formula
# with its cached value, a date in 备注, and a second sheet.
ROWS = [
    ["项目编码", "类别", "项目名称", "项目特征", "单位", "数量", "备注"],
    ["1", "部", "建筑工程", None, None, None, None],
    ["1.1", 2, "土方工程", None, None, None, None],
    [500101001001, "清", "一般土方开挖", "1.土类：III类\n2.运距：1km", "m3", 1200.5, "第一项"],
    ["500101002001", 8, "沟槽土方开挖", None, "m3", "350", datetime.date(2024, 3, 5)],
    [None, None, None, None, None, None, None],
    ["500101003", "清", "九位编码清单", None, "m2", "abc", None],
    ["500101004001", "部", "十二位编码的部", None, None, None, None],
    ["1.2", 7, "类别七不取", None, None, None, None],
    ["500102001001", "清", "公式数量", None, "m3", "=F4*2", None],
    ["2", "1", "尾部分部", None, None, None, "末行"],
]


def bill(ws, first_row=2):
    ws.cell(row=1, column=1, value="建筑工程工程量清单")
    ws.merge_cells(start_row=1, start_column=1, end_row=1, end_column=7)
    for i, row in enumerate(ROWS):
        for j, v in enumerate(row):
            if v is not None:
                ws.cell(row=first_row + i, column=j + 1, value=v)


def cache_formula(path, cell, formula, value):
    """openpyxl writes formulas without a result; Excel would have stored one."""
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as zin, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                text = data.decode()
                text, n = re.subn(r'(<c r="%s"[^>]*>)<f>%s</f><v\s*>\s*</v>' % (cell, re.escape(formula)),
                                  r"\1<f>%s</f><v>%s</v>" % (formula, value), text)
                assert n == 1, text
                data = text.encode()
            zout.writestr(item, data)
    import os
    os.replace(tmp, path)


wb = openpyxl.Workbook()
ws = wb.active
ws.title = "分部分项清单"
bill(ws)
ws2 = wb.create_sheet("第二页")
ws2["A1"] = "第二页的文字"
ws2["C4"] = 42
wb.save(out + "/bill.xlsx")
cache_formula(out + "/bill.xlsx", "F11", "F4*2", "2401")

# A sheet whose used range is wider than the 34 previewed columns and has a cell beyond the last row
# of values only in a far column.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "宽表"
for c in range(1, 41):
    ws.cell(row=1, column=c, value="C%d" % c)
ws.cell(row=5, column=40, value="far")
wb.save(out + "/wide.xlsx")

# A text longer than a cell may hold, and a cell beyond the last row a sheet has (both written into
# the XML as a damaged or foreign writer would).
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "x"
wb.save(out + "/long_text.xlsx")
wb.save(out + "/too_many_rows.xlsx")


def patch(path, old, new):
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as zin, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                text = data.decode()
                assert old in text, text
                data = text.replace(old, new).encode()
            zout.writestr(item, data)
    import os
    os.replace(tmp, path)


patch(out + "/long_text.xlsx", '<c r="A1" t="inlineStr"><is><t>x</t></is></c>',
      '<c r="A1" t="inlineStr"><is><t>' + "长" * 32768 + "</t></is></c>")
wb.save(out + "/bad_reference.xlsx")
patch(out + "/bad_reference.xlsx", '<c r="A1" t="inlineStr"><is><t>x</t></is></c>',
      '<c r="A1" t="inlineStr"><is><t>&#x110000;</t></is></c>')
patch(out + "/too_many_rows.xlsx", '</sheetData>',
      '<row r="1048577"><c r="A1048577" t="n"><v>1</v></c></row></sheetData>')

# The same bill as a legacy workbook.
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("分部分项清单")
sheet.write_merge(0, 0, 0, 6, "建筑工程工程量清单")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for i, row in enumerate(ROWS):
    for j, v in enumerate(row):
        if v is None:
            continue
        if isinstance(v, str) and v.startswith("="):
            sheet.write(i + 1, j, 2401)  # xlwt stores no formula results
        elif isinstance(v, datetime.date):
            sheet.write(i + 1, j, v, date_style)
        else:
            sheet.write(i + 1, j, v)
book.add_sheet("第二页").write(3, 2, 42)
book.save(out + "/bill.xls")

# A minimal OpenDocument spreadsheet as the format describes it (no peer writer on the machine).
CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
<office:body><office:spreadsheet>
<table:table table:name="分部分项清单">
<table:table-row><table:table-cell office:value-type="string"><text:p>项目编码</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>类别</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="500101001001"><text:p>500101001001</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>清</text:p></table:table-cell>
<table:table-cell office:value-type="date" office:date-value="2024-03-05"><text:p>2024-03-05</text:p></table:table-cell></table:table-row>
</table:table>
<table:table table:name="Sheet2"/>
</office:spreadsheet></office:body></office:document-content>
"""
MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
"""
with zipfile.ZipFile(out + "/bill.ods", "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
    z.writestr("META-INF/manifest.xml", MANIFEST)
    z.writestr("content.xml", CONTENT)
