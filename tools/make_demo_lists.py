#!/usr/bin/python3
"""Writes the small tender list and the bidder's priced file that scripts/run takes through the
programs: programfolder/示例/青山水库.招标清单.xml and programfolder/示例/青山水库.组价文件.xml, standard
interface files in GBK as budget software writes them. The priced file agrees with itself but for one
norm priced differently from its bill item, which the computational check finds. The same run writes
the same bytes.

    tools/make_demo_lists.py [FOLDER]        (default: programfolder/示例 of the repository)
"""
import os
import sys

GUID = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"

# (section, items): each item (ordcode, code, name, unit, quantity, formula, unit price of the bid,
# labour, material, machine, norm code, norm name, norm unit, norm quantity)
SECTIONS = [
    ("建筑工程", "JZBF", "ConstrucTable", "Construc", [
        ("土方工程", "T1", [
            ("1.1", "500101001001", "一般土方开挖", "m3", 12500, "10000+2500", 18.36, 3.2, 1.1, 11.9,
             "10365", "1m3挖掘机挖土自卸汽车运输", "100m3", 125),
            ("1.2", "500103001001", "土方回填", "m3", 8300, "8300", 12.05, 2.6, 0.4, 7.8,
             "10465", "土料压实", "100m3", 83),
        ]),
        ("混凝土工程", "T2", [
            ("2.1", "500109001001", "C25混凝土防渗墙", "m3", 1460, "1460", 612.4, 86.5, 402.3, 61.7,
             "40058", "防渗墙混凝土浇筑", "100m3", 14.6),
            ("2.2", "500111001001", "钢筋制作与安装", "t", 96.5, "96.5", 5863.2, 912.4, 4380.1, 198.6,
             "40289", "钢筋制作与安装", "1t", 96.5),
        ]),
    ]),
    ("机电设备及安装工程", "JDBF", "ElectromechanicaTable", "Electromechanical", [
        ("水泵站", "T3", [
            ("1.1", "500201001001", "卧式离心泵安装", "台", 4, "4", 8650, 2210, 1380, 960,
             "08011", "离心泵安装", "台", 4),
        ]),
    ]),
    ("金属结构设备及安装工程", "JSBF", "MetalTable", "Metal", [
        ("闸门", "T4", [
            ("1.1", "500202005001", "平面钢闸门安装", "t", 36, "2*18", 15800, 3150, 9620, 1840,
             "12001", "平面闸门安装", "t", 36),
        ]),
    ]),
]

MATERIALS = [("C1", "水泥", "P.O 42.5", "t", 620, 410.0), ("C2", "钢筋", "HRB400", "t", 99, 4180.0),
             ("C3", "柴油", "0#", "t", 48, 7350.0)]


def attributes(pairs):
    return "".join(' %s="%s"' % (k, v) for k, v in pairs if v is not None)


def number(v):
    text = ("%.4f" % v).rstrip("0").rstrip(".")
    return text if text else "0"


def interface(priced, slip=True):
    lines = ['<?xml version="1.0" encoding="GB2312"?>', "<Project>"]
    mode = "0" if priced else "1"
    lines.append("<AttributeTable><AttributeItem%s/></AttributeTable>" % attributes(
        [("GUID", GUID), ("Mode", mode), ("Basis", "2018"), ("Version", "2.0")]))
    lines.append("<BasicInforTable>%s</BasicInforTable>" % "".join(
        "<BasicInforItem%s/>" % attributes([("OrdCode", str(i + 1)), ("Name", n), ("Content", c), ("Variable", v)])
        for i, (n, c, v) in enumerate([("合同编号", "QS-2026-017", "JBXX_GCSX_HTBH"),
                                        ("工程名称", "青山水库除险加固工程", "JBXX_GCSX_GCMC")])))
    lines.append("<ConstructionTable>")
    norms = []
    deid = 0
    section_totals = []

    def total_of(items):
        return sum(item[6] * item[4] for item in items)

    for section, variable, table, prefix, divisions in SECTIONS:
        section_total = sum(total_of(items) for _, _, items in divisions)
        section_totals.append((section, variable, section_total))
        lines.append("<%s><%sTitle%s>" % (table, prefix, attributes(
            [("Name", section), ("Variable", variable), ("Total", number(section_total) if priced else None)])))
        for d, (division, dvar, items) in enumerate(divisions):
            lines.append("<%sTitle%s>" % (prefix, attributes(
                [("OrdCode", str(d + 1)), ("Name", division), ("Variable", dvar),
                 ("Total", number(total_of(items)) if priced else None)])))
            for (ord_, code, name, unit, qty, formula, rate, labour, material, machine,
                 ncode, nname, nunit, nqty) in items:
                item_var = "%s_%s" % (dvar, ord_.replace(".", "_"))
                pairs = [("Type", "8"), ("OrdCode", ord_), ("Code", code), ("Name", name), ("Unit", unit),
                         ("Quantity", number(qty)), ("Fomulas", formula), ("Variable", item_var)]
                # What the unit price holds beyond labour, material and machines.
                other = round(rate - labour - material - machine, 2)
                if priced:
                    pairs += [("Rate", number(rate)), ("Total", number(rate * qty)), ("Labor", number(labour)),
                              ("Material", number(material)), ("Machine", number(machine)),
                              ("Other", number(other))]
                lines.append("<%sList%s/>" % (prefix, attributes(pairs)))
                if priced:
                    deid += 1
                    # A norm line prices one bill unit in the norm's own unit ("100m3": a hundred of them).
                    factor = 100 if nunit.startswith("100") else 1
                    # One slip for the checks to find: this norm was priced at 13.20 a cubic metre.
                    norm_rate = 13.20 if slip and code == "500103001001" else rate
                    lines.append("<%sNorm%s/>" % (prefix, attributes([
                        ("Type", "10"), ("Code", ncode), ("Name", nname), ("Unit", nunit), ("Quantity", "1"),
                        ("Rate", number(norm_rate * factor)), ("Total", number(norm_rate * factor)),
                        ("Labor", number(labour * factor)), ("Material", number(material * factor)),
                        ("Machine", number(machine * factor)),
                        ("Other", number((norm_rate - labour - material - machine) * factor)),
                        ("Ratio", "1"), ("Variable", "N%d" % deid), ("DEID", str(deid))])))
                    norms.append((deid, labour * factor, material * factor, machine * factor, norm_rate * factor))
            lines.append("</%sTitle>" % prefix)
        lines.append("</%sTitle></%s>" % (prefix, table))
    lines.append("</ConstructionTable>")
    if priced:
        lines.append("<NormTable>")
        for deid, labour, material, machine, price in norms:
            lines.append('<Norm DEID="%d">' % deid)
            lines.append("<NormResourceItem%s/>" % attributes([("Code", "R1"), ("Quantity", number(labour / 8.5))]))
            lines.append("<NormResourceItem%s/>" % attributes([("Code", "C1"), ("Quantity", number(material / 410))]))
            lines.append("<NormRateItem%s/>" % attributes([("OrdCode", "1"), ("Name", "直接费"),
                                                           ("Total", number(price * 0.82)), ("FeeID", "3")]))
            lines.append("</Norm>")
        lines.append("</NormTable>")
    if priced:
        grand = sum(t for _, _, t in section_totals)
        lines.append("<CostTable>")
        lines.append("<CostItem%s/>" % attributes([("Name", "合计"), ("Variable", "YSST_GCHZ_HJ"), ("Level", "0"),
                                                   ("Total", number(grand))]))
        for i, (section, variable, total) in enumerate(section_totals):
            lines.append("<CostItem%s/>" % attributes([("OrdCode", str(i + 1)), ("Name", section),
                                                       ("Variable", "YSST_%s_HJ" % variable), ("Level", "1"),
                                                       ("Total", number(total))]))
        lines.append("</CostTable>")
    resources = ["<ResourceTable>"]
    if priced:
        resources.append("<ResourceSumTable>%s</ResourceSumTable>" % "".join(
            "<ResourceSumItem%s/>" % attributes([("Code", c), ("Name", n), ("Spe", s), ("Unit", u), ("Price", number(p))])
            for c, n, s, u, p in [("R1", "人工", "", "工时", 8.5), ("C1", "水泥", "P.O 42.5", "t", 410.0)]))
    resources.append("<PrimaryMaterialTable>%s</PrimaryMaterialTable>" % "".join(
        "<PrimaryMaterialsItem%s/>" % attributes(
            [("Code", c), ("Name", n), ("Spe", s), ("Unit", u)] +
            ([("Quantity", number(q)), ("Price", number(p))] if priced else []))
        for c, n, s, u, q, p in MATERIALS))
    resources.append("</ResourceTable>")
    lines += resources
    lines.append("</Project>")
    return ("\r\n".join(lines) + "\r\n").encode("gbk")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "programfolder", "示例")
    os.makedirs(folder, exist_ok=True)
    # The priced file with its slip, and the same file corrected.
    for name, priced, slip in (("青山水库.招标清单.xml", False, False), ("青山水库.组价文件.xml", True, True),
                               ("青山水库.组价文件（修正）.xml", True, False)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(interface(priced, slip))


if __name__ == "__main__":
    main()
