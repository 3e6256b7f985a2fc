#!/usr/bin/env python3
"""Generates the Lumarek data-model classes, their property tables, the type registry and the
container instances from the class schema (datamodel/classes/*.schema).

The schema is the single source of truth: every class, its base, its constructors, the kind code it
passes to a typed base and its properties in table order. This tool validates it and writes plain
C++ into the build tree. See datamodel/classes/README.md for the schema format.

Reading and validating live in lumarek_schema.py, writing C++ in lumarek_classgen_emit.py; this file
only runs them one after the other, so the two import nothing of each other's caller.

Usage:
  lumarek_classgen.py --enums CATALOGUE [--check] [--out DIR] [--list-outputs] SCHEMA...
"""

import sys

# Run from the build: leave no byte-code beside the sources.
sys.dont_write_bytecode = True

import argparse

import lumarek_classgen_emit as emit
from lumarek_schema import (SchemaError, container_instances, family_source_name, instance_file_name,
                            parse_enum_catalogue, parse_schema, validate)


def list_outputs(classes):
    outputs = ["datamodel/classes/%s.h" % cls.name for cls in classes]
    outputs += ["datamodel/classes/%s" % family_source_name(stem) for stem in sorted({c.schema for c in classes})]
    outputs += ["datamodel/classes/LumarekClasses.h", "datamodel/classes/TypeRegistryEntries.cpp"]
    outputs += ["datamodel/containers/instances/%s" % instance_file_name(t, e) for t, e in container_instances(classes)]
    return outputs


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("schemas", nargs="+", help="schema files")
    parser.add_argument("--enums", required=True, help="enumeration catalogue")
    parser.add_argument("--out", help="output folder (the generated include root)")
    parser.add_argument("--check", action="store_true", help="validate only")
    parser.add_argument("--list-outputs", action="store_true", help="print the files that would be written")
    args = parser.parse_args(argv)

    try:
        classes = []
        for path in args.schemas:
            classes.extend(parse_schema(path))
        if args.list_outputs:
            print(";".join(list_outputs(classes)))
            return 0
        enums = parse_enum_catalogue(args.enums)
    except (SchemaError, OSError) as failure:
        print("lumarek_classgen: %s" % failure, file=sys.stderr)
        return 1

    schema = validate(classes, enums)
    if schema.errors:
        for text in schema.errors:
            print(text, file=sys.stderr)
        print("lumarek_classgen: the class schema has %d error(s); nothing was generated" % len(schema.errors), file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not args.out:
        print("lumarek_classgen: --out is required to generate", file=sys.stderr)
        return 1
    emit.generate(schema, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
