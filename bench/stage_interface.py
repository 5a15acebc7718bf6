#!/usr/bin/python3
"""The plain script the import is measured against: parse a standard interface file with lxml and
fill the staging tables of an empty staging database with sqlite3, one row per element, children
under their parents. It does no table import and writes no package.

    stage_interface.py FILE.xml SCHEMA.mdb OUT.mdb
"""
import shutil
import sqlite3
import sys

from lxml import etree

# Element → staging table, by the element's name.
SECTIONS = {
    "Construc": "JZBF", "Electromechanical": "JDBF", "Metal": "JSBF", "MeasureProject": "CSXM",
}
SIMPLE = {
    "BasicInforItem": "JBXX", "OtherProjectItem": "QTXM", "SporadicItem": "LXXM", "ProjectSumItem": "GCHZ",
    "PrimaryMaterialsItem": "ZYCL", "ResourceSumItem": "CJHZ", "SupplyMaterialItem": "JGCL",
    "SupplyMachineItem": "JGJX", "MixItem": "PHB", "MachineItem": "JXTB", "UnitPriceItem": "DJHZ",
}


def table_of(tag, parent_table):
    for prefix, table in SECTIONS.items():
        if tag.startswith(prefix) and (tag.endswith("Title") or tag.endswith("List") or tag.endswith("Norm")):
            return table
    if tag in SIMPLE:
        return SIMPLE[tag]
    # Compositions: under the priced row they belong to, or in the norm and list tables of the file.
    if tag.endswith("ResourceItem"):
        return (parent_table or "JZBF") + "_DEHL"
    if tag.endswith("RateItem"):
        return (parent_table or "JZBF") + "_DEQF"
    return None


def main():
    source, schema, out = sys.argv[1:4]
    shutil.copyfile(schema, out)
    db = sqlite3.connect(out)
    columns = {}
    for (name,) in db.execute("SELECT name FROM sqlite_master WHERE type='table'").fetchall():
        columns[name] = {row[1].lower(): (row[1], row[2].upper())
                         for row in db.execute('PRAGMA table_info("%s")' % name)}
    statements = {}
    handle = [0]

    def insert(table, element, parent):
        cols = columns.get(table)
        if cols is None:
            return 0
        names, values = [], []
        for key, value in element.attrib.items():
            found = cols.get(key.lower())
            if not found or found[0] in ("Handle", "PHandle"):
                continue
            column, kind = found
            if kind in ("DOUBLE", "BIT") or kind.startswith("INT"):
                # Numbers as numbers, truth values as 0 or 1; an empty or unreadable one stays empty.
                try:
                    value = float(value) if value.strip() else None
                except ValueError:
                    value = None
                if value is not None and kind == "BIT":
                    value = int(value != 0)
                elif value is not None and kind.startswith("INT"):
                    value = int(value)
            names.append(column)
            values.append(value)
        handle[0] += 1
        names += ["Handle", "PHandle"]
        values += [handle[0], parent]
        key = (table, tuple(names))
        sql = statements.get(key)
        if sql is None:
            sql = 'INSERT INTO "%s" (%s) VALUES (%s)' % (table, ",".join('"%s"' % n for n in names),
                                                          ",".join("?" * len(names)))
            statements[key] = sql
        db.execute(sql, values)
        return handle[0]

    def walk(element, parent_table, parent_handle, last_owner):
        for child in element:
            if not isinstance(child.tag, str):
                continue
            table = table_of(child.tag, parent_table)
            h = insert(table, child, parent_handle) if table else 0
            section = table if table in SECTIONS.values() else parent_table
            walk(child, section, h or parent_handle, last_owner)

    tree = etree.parse(source)
    db.execute("BEGIN")
    walk(tree.getroot(), None, 0, None)
    db.commit()
    db.close()
    print(handle[0])


if __name__ == "__main__":
    main()
