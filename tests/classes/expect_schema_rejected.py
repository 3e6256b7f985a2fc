#!/usr/bin/env python3
"""Runs the class generator on a schema that must be refused and checks its answer: a non-zero exit
and, on the error output, every line that the schema's "# expect:" comments give."""

import os
import subprocess
import sys
import tempfile


def main(generator, schema):
    with open(schema, encoding="utf-8") as f:
        expected = [line.split("# expect:", 1)[1].strip() for line in f if line.startswith("# expect:")]
    if not expected:
        print("%s has no '# expect:' line" % schema)
        return 1
    with tempfile.TemporaryDirectory() as folder:
        # An empty enumeration catalogue: these schemas name no enumeration.
        catalogue = os.path.join(folder, "EnumCatalogue.def")
        open(catalogue, "w").close()
        run = subprocess.run([sys.executable, generator, "--enums", catalogue, "--out", os.path.join(folder, "out"), schema],
                             capture_output=True, text=True)
        generated = os.path.exists(os.path.join(folder, "out"))
    print(run.stderr, end="")
    failures = []
    if run.returncode == 0:
        failures.append("the generator accepted the schema")
    if generated:
        failures.append("the generator wrote files for a bad schema")
    for text in expected:
        if text not in run.stderr:
            failures.append("missing from the error output: %s" % text)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
