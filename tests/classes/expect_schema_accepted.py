#!/usr/bin/env python3
"""Runs the class generator on a schema that must be accepted, checks that each family source holds
every line that the schema's "# expect-source:" comments give, and compiles the generated sources
with warnings as errors.

Usage: expect_schema_accepted.py GENERATOR CATALOGUE SCHEMA COMPILER INCLUDE_DIR..."""

import glob
import os
import subprocess
import sys
import tempfile


def main(generator, catalogue, schema, compiler, include_dirs):
    with open(schema, encoding="utf-8") as f:
        expected = [line.split("# expect-source:", 1)[1].strip() for line in f if line.startswith("# expect-source:")]
    if not expected:
        print("%s has no '# expect-source:' line" % schema)
        return 1
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([sys.executable, generator, "--enums", catalogue, "--out", folder, schema],
                             capture_output=True, text=True)
        print(run.stderr, end="")
        if run.returncode != 0:
            print("FAILED: the generator refused the schema")
            return 1
        sources = sorted(glob.glob(os.path.join(folder, "datamodel", "classes", "*Classes.cpp")))
        lines = set()
        for source in sources:
            with open(source, encoding="utf-8") as f:
                lines.update(line.strip() for line in f)
        for text in expected:
            if text not in lines:
                failures.append("no generated line reads: %s" % text)
        includes = ["-I" + folder] + ["-I" + d for d in include_dirs]
        for source in sources:
            compile_run = subprocess.run([compiler, "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror"]
                                         + includes + [source], capture_output=True, text=True)
            if compile_run.returncode != 0:
                print(compile_run.stderr, end="")
                failures.append("%s does not compile" % os.path.basename(source))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]))
