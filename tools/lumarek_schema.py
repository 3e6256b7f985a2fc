"""The class schema as the Lumarek class generator reads it: the schema and catalogue parsers, the
property kinds taken from the core's table, the validation and the names of the files each class and container instance
goes to. See datamodel/classes/README.md for the schema format."""

import os
import re
import sys

# --------------------------------------------------------------------------------------------------
# Schema model


class SchemaError(Exception):
    pass


class Property:
    def __init__(self, key, kind, member_type, default, default_text, where):
        self.key = key
        self.kind = kind
        self.member_type = member_type
        self.default = default
        self.default_text = default_text
        self.where = where
        self.member = None          # C++ member name, set by the validator
        # ("LumarekObjectsArray" | "LumarekPtr" | "LumarekArray", element) for a container member
        match = CONTAINER_RE.match(member_type)
        self.container = (match.group(1), match.group(2)) if match else None

    @property
    def is_value_array(self):
        return self.container is not None and self.container[0] == "LumarekArray"


class ClassDef:
    def __init__(self, name, base, schema, where, layout):
        self.name = name
        self.base = base
        self.schema = schema        # schema file stem, e.g. "loads"
        self.where = where
        self.layout = layout
        self.naming = False
        self.typed_key = None
        self.passthrough = False
        self.code = None
        self.code_where = None
        self.properties = []
        self.comment = []
        self.is_base = False        # set when another class derives from it


# Roots of every chain: the core's unique-object classes. Both offer the naming constructor only.
ROOTS = {
    "LumarekUniqueObject": "datamodel/core/LumarekUniqueObject.h",
    "LumarekUniqueFileObject": "datamodel/core/LumarekUniqueFileObject.h",
}

LAYOUTS = ("table", "grouped")

# --------------------------------------------------------------------------------------------------
# Property kinds and value-array element types: the core's table (datamodel/core/PropertyKinds.def),
# read line by line as the C++ build includes it.

KINDS_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "datamodel", "core", "PropertyKinds.def")

KIND_ROW_RE = re.compile(r"^LUMAREK_PROPERTY_KIND(_NAMED)?\(\s*(\w+)\s*,\s*(\d+)\s*,\s*([\w:]+)\s*,\s*(\w+)\s*\)$")
ELEMENT_ROW_RE = re.compile(r"^LUMAREK_VALUE_ARRAY_ELEMENT\(\s*([\w:]+)\s*\)$")
# The schema writes the fixed-width integers without "std::", as the generated members are declared.
FIXED_WIDTH_RE = re.compile(r"^(?:std::)?(u?)int(8|16|32|64)_t$")


def schema_type(cpp_type):
    match = FIXED_WIDTH_RE.match(cpp_type)
    return "%sint%s_t" % match.groups() if match else cpp_type


def parse_kinds_table(path):
    """The kind rows as (name, C++ type, JSON family, named) and the value-array element types."""
    kinds = []
    elements = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("//"):
                continue
            kind = KIND_ROW_RE.match(line)
            element = ELEMENT_ROW_RE.match(line)
            if kind:
                named, name, _, cpp_type, family = kind.groups()
                kinds.append((name, cpp_type, family, named is not None))
            elif element:
                elements.append(element.group(1))
            else:
                raise SchemaError("%s:%d: cannot read the kind table line '%s'" % (path, number, line))
    return kinds, elements


try:
    KIND_ROWS, ELEMENT_ROWS = parse_kinds_table(KINDS_TABLE)
except (SchemaError, OSError) as failure:
    # Every use of the generator needs the table: stop with its message, as a schema error does.
    sys.exit("lumarek_classgen: %s" % failure)

# Kind name in the schema -> (EPropertyKind enumerator, fixed member type or None when the type names a
# class, an enumeration or a container).
KINDS = {name: ("eProperty" + name, None if named else schema_type(cpp_type))
         for name, cpp_type, _, named in KIND_ROWS}
FAMILIES = {name: family for name, _, family, _ in KIND_ROWS}

INTEGER_KINDS = {name for name, family in FAMILIES.items() if family in ("Signed", "Unsigned")}
FLOAT_KINDS = {name for name, family in FAMILIES.items() if family == "Real"}
# Kinds whose members are declared first in the grouped layout.
OBJECT_KINDS = {name for name, family in FAMILIES.items() if family in ("Object", "Related", "DataFile")}
# Kinds that get a generated setter: the values.
SETTER_KINDS = set(KINDS) - OBJECT_KINDS

# Element types of value arrays other than enumerations; "int" is the same type as int32_t here.
VALUE_ARRAY_ELEMENTS = {schema_type(element) for element in ELEMENT_ROWS} | {"int"}
# The fixed-width integers among them, whose headers the generated classes include.
INTEGER_ELEMENTS = {element for element in VALUE_ARRAY_ELEMENTS if FIXED_WIDTH_RE.match(element)}


def integer_range(kind):
    signed, bits = FIXED_WIDTH_RE.match(KINDS[kind][1]).groups()
    bits = int(bits)
    return (0, 2**bits - 1) if signed else (-2**(bits - 1), 2**(bits - 1) - 1)


INTEGER_RANGES = {kind: integer_range(kind) for kind in INTEGER_KINDS}

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t
class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend
goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
protected public register reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef typeid typename union
unsigned using virtual void volatile wchar_t while xor xor_eq""".split())

# Operations of the core's object classes: a generated setter must not hide one of them.
RESERVED_OPERATIONS = {
    "setModified", "setLoaded", "setSaved", "setStorageMode", "setLoadedTypeName", "setForwardData",
    "setForwardRelationships", "setForwardObjects",
}

CONTAINER_RE = re.compile(r"^(LumarekObjectsArray|LumarekPtr|LumarekArray)<\s*([A-Za-z_][A-Za-z0-9_:]*)\s*>$")
CLASS_RE = re.compile(r"^class\s+([A-Za-z_][A-Za-z0-9_]*)\s*:\s*([A-Za-z_][A-Za-z0-9_]*)\s*$")
PROPERTY_RE = re.compile(
    r'^"((?:[^"\\]|\\.)*)"\s+([A-Za-z0-9]+)\s+(\S+)'
    r'(?:\s+=\s*("(?:[^"\\]|\\.)*"|\S+))?'
    r'(?:\s+text=("(?:[^"\\]|\\.)*"))?\s*$')
IDENTIFIER_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# Number defaults as C++ reads them (Python's int and float also take "1_000", "inf" and the like).
INTEGER_DEFAULT_RE = re.compile(r"^[-+]?[0-9]+$")
FLOAT_DEFAULT_RE = re.compile(r"^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$")
# The default of a floating-point property that starts as a quiet not-a-number.
NAN_DEFAULT = "NaN"


def unquote(text):
    return re.sub(r"\\(.)", r"\1", text[1:-1])


def parse_schema(path):
    """Parses one schema file into ClassDefs; raises SchemaError with file and line on bad syntax."""
    stem = os.path.splitext(os.path.basename(path))[0]
    classes = []
    layout = "table"
    current = None
    pending_comment = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        line = raw.rstrip()
        stripped = line.strip()
        if not stripped:
            pending_comment = []
            continue
        if stripped.startswith("#"):
            pending_comment.append(stripped[1:].strip())
            continue
        indented = line[0] in " \t"
        if not indented:
            match = CLASS_RE.match(stripped)
            if match:
                current = ClassDef(match.group(1), match.group(2), stem, where, layout)
                current.comment = pending_comment
                classes.append(current)
            elif stripped.startswith("layout "):
                layout = stripped.split(None, 1)[1].strip()
                if layout not in LAYOUTS:
                    raise SchemaError("%s: unknown layout '%s' (table or grouped)" % (where, layout))
                current = None
            else:
                raise SchemaError("%s: expected 'class Name : Base' or 'layout ...', found '%s'" % (where, stripped))
            pending_comment = []
            continue
        if current is None:
            raise SchemaError("%s: indented line outside a class" % where)
        pending_comment = []
        if stripped.startswith('"'):
            match = PROPERTY_RE.match(stripped)
            if not match:
                raise SchemaError("%s: class '%s': cannot read the property line '%s'" % (where, current.name, stripped))
            key, kind, member_type, default, default_text = match.groups()
            current.properties.append(Property(unquote('"' + key + '"'), kind, member_type, default,
                                               unquote(default_text) if default_text else None, where))
            continue
        words = stripped.split()
        directive = words[0]
        if directive == "naming" and len(words) == 1:
            current.naming = True
        elif directive == "passthrough" and len(words) == 1:
            current.passthrough = True
        elif directive == "typed" and len(words) == 2 and re.match(r'^"[^"]*"$', words[1]):
            current.typed_key = words[1][1:-1]
        elif directive == "code" and len(words) == 2:
            current.code = words[1]
            current.code_where = where
        elif directive == "layout" and len(words) == 2 and words[1] in LAYOUTS:
            current.layout = words[1]
        else:
            raise SchemaError("%s: class '%s': unknown directive '%s'" % (where, current.name, stripped))
    return classes


# --------------------------------------------------------------------------------------------------
# Enumeration catalogue (datamodel/enums/EnumCatalogue.def), read line by line:
#   LUMAREK_ENUM(ClassName) / LUMAREK_ENUM_VALUE(number, ValueName) / LUMAREK_ENUM_END(ClassName)

CATALOGUE_BEGIN_RE = re.compile(r"^LUMAREK_ENUM\((\w+)\)$")
CATALOGUE_VALUE_RE = re.compile(r"^\s*LUMAREK_ENUM_VALUE\((\d+),\s*(\w+)\)$")
CATALOGUE_END_RE = re.compile(r"^LUMAREK_ENUM_END\((\w+)\)$")


def parse_enum_catalogue(path):
    """Maps each enumeration class to {value name: number}."""
    enums = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip()
            if not line.strip() or line.lstrip().startswith("//"):
                continue
            begin = CATALOGUE_BEGIN_RE.match(line)
            value = CATALOGUE_VALUE_RE.match(line)
            end = CATALOGUE_END_RE.match(line)
            if begin and current is None:
                current = begin.group(1)
                enums[current] = {}
            elif value and current is not None:
                enums[current][value.group(2)] = int(value.group(1))
            elif end and end.group(1) == current:
                current = None
            else:
                raise SchemaError("%s:%d: cannot read the enumeration line '%s'" % (path, number, line.strip()))
    if current is not None:
        raise SchemaError("%s: the enumeration '%s' has no end line" % (path, current))
    return enums


# --------------------------------------------------------------------------------------------------
# Validation


class Schema:
    def __init__(self, classes, enums):
        self.classes = classes
        self.by_name = {}
        self.enums = enums
        self.errors = []

    def error(self, where, text):
        self.errors.append("%s: error: %s" % (where, text))

    def chain(self, cls):
        """The class and its schema bases, the class first; stops at a root or an unknown base."""
        result = []
        seen = set()
        while cls is not None and cls.name not in seen:
            seen.add(cls.name)
            result.append(cls)
            cls = self.by_name.get(cls.base)
        return result

    def root_of(self, cls):
        return self.chain(cls)[-1].base

    def discriminator_enum(self, cls):
        """The enumeration of the kind code that cls's two-argument constructor takes, or None."""
        for level in self.chain(cls):
            if level.typed_key is not None:
                prop = next((p for p in level.properties if p.key == level.typed_key), None)
                return prop.member_type if prop is not None and prop.kind == "Enum" else None
            if not level.passthrough:
                return None
        return None

    def has_naming_constructor(self, name):
        if name in ROOTS:
            return True
        cls = self.by_name.get(name)
        return cls is not None and cls.naming

    def has_code_constructor(self, name):
        cls = self.by_name.get(name)
        return cls is not None and (cls.typed_key is not None or cls.passthrough)


def member_name(cls, prop):
    """The C++ member of a property: the key without the characters that cannot stand in an
    identifier; a trailing underscore when that is the class's own name, the name of the member's
    type or element type, or a C++ keyword."""
    name = re.sub(r"[^A-Za-z0-9_]", "", prop.key)
    if not name or name[0].isdigit():
        return None
    clashes = {cls.name, prop.member_type}
    if prop.container is not None:
        clashes.add(prop.container[1])
    if name in clashes or name in CPP_KEYWORDS:
        name += "_"
    return name


def check_default(schema, cls, prop):
    value = prop.default
    if value is None:
        return
    where = prop.where
    label = "class '%s', key '%s'" % (cls.name, prop.key)
    if prop.kind == "Bool":
        if value not in ("true", "false"):
            schema.error(where, "%s: a bool default is true or false, not '%s'" % (label, value))
    elif prop.kind in INTEGER_KINDS:
        if not INTEGER_DEFAULT_RE.match(value):
            schema.error(where, "%s: '%s' is not a whole number" % (label, value))
            return
        number = int(value, 10)
        low, high = INTEGER_RANGES[prop.kind]
        if not low <= number <= high:
            schema.error(where, "%s: %s does not fit a %s" % (label, value, prop.kind))
    elif prop.kind in FLOAT_KINDS:
        if value != NAN_DEFAULT and not FLOAT_DEFAULT_RE.match(value):
            schema.error(where, "%s: '%s' is not a number (a decimal number or %s)" % (label, value, NAN_DEFAULT))
    elif prop.kind == "String":
        if not (value.startswith('"') and value.endswith('"')):
            schema.error(where, "%s: a text default is written in double quotes" % label)
    elif prop.kind == "Enum":
        values = schema.enums.get(prop.member_type)
        if values is not None and value not in values:
            schema.error(where, "%s: '%s' is not a value of the enumeration '%s'" % (label, value, prop.member_type))
    else:
        schema.error(where, "%s: kind %s takes no default" % (label, prop.kind))


def check_member_type(schema, cls, prop):
    label = "class '%s', key '%s'" % (cls.name, prop.key)
    if prop.kind not in KINDS:
        schema.error(prop.where, "%s: unknown kind '%s'" % (label, prop.kind))
        return
    fixed = KINDS[prop.kind][1]
    mtype = prop.member_type
    if fixed is not None:
        if mtype != fixed:
            schema.error(prop.where, "%s: kind %s does not fit the member type '%s' (it takes %s)" % (label, prop.kind, mtype, fixed))
        return
    if prop.kind == "Object":
        if mtype in schema.by_name:
            return
        if prop.container is not None or mtype in schema.enums or mtype in ROOTS:
            schema.error(prop.where, "%s: kind Object does not fit the member type '%s' (it takes a class of the schema)" % (label, mtype))
        else:
            schema.error(prop.where, "%s: unknown member type '%s'" % (label, mtype))
    elif prop.kind == "Enum":
        if mtype in schema.enums:
            return
        if mtype in schema.by_name or prop.container is not None:
            schema.error(prop.where, "%s: kind Enum does not fit the member type '%s' (it takes an enumeration)" % (label, mtype))
        else:
            schema.error(prop.where, "%s: unknown enumeration '%s'" % (label, mtype))
    elif prop.kind == "Ptr":
        if prop.container is None or prop.container[0] != "LumarekPtr":
            schema.error(prop.where, "%s: kind Ptr does not fit the member type '%s' (it takes LumarekPtr<Class>)" % (label, mtype))
        elif prop.container[1] not in schema.by_name:
            schema.error(prop.where, "%s: unknown element type '%s'" % (label, prop.container[1]))
    elif prop.kind == "ObjectsArray":
        if prop.container is None or prop.container[0] == "LumarekPtr":
            schema.error(prop.where, "%s: kind ObjectsArray does not fit the member type '%s' "
                                     "(it takes LumarekObjectsArray<Class> or LumarekArray<Value>)" % (label, mtype))
        elif prop.container[0] == "LumarekObjectsArray":
            if prop.container[1] not in schema.by_name:
                schema.error(prop.where, "%s: unknown element type '%s'" % (label, prop.container[1]))
        elif prop.container[1] not in VALUE_ARRAY_ELEMENTS and prop.container[1] not in schema.enums:
            schema.error(prop.where, "%s: unknown value-array element type '%s'" % (label, prop.container[1]))


def check_code(schema, cls):
    """The kind code a class passes to its base, and the constructor forms it offers."""
    label = "class '%s'" % cls.name
    base_takes_code = schema.has_code_constructor(cls.base)
    if cls.code is not None:
        if not base_takes_code:
            schema.error(cls.code_where, "%s: 'code %s' given, but the base '%s' takes no kind code" % (label, cls.code, cls.base))
        else:
            enum = schema.discriminator_enum(schema.by_name[cls.base])
            values = schema.enums.get(enum) if enum else None
            if values is not None and cls.code not in values:
                schema.error(cls.code_where, "%s: '%s' is not a value of the enumeration '%s'" % (label, cls.code, enum))
    elif not schema.has_naming_constructor(cls.base) and cls.base in schema.by_name:
        schema.error(cls.where, "%s: the base '%s' takes a kind code; give it with 'code <value>'" % (label, cls.base))
    if cls.typed_key is not None:
        prop = next((p for p in cls.properties if p.key == cls.typed_key), None)
        if prop is None:
            schema.error(cls.where, "%s, key '%s': the discriminator of 'typed' is not a property of the class" % (label, cls.typed_key))
        elif prop.kind != "Enum":
            schema.error(prop.where, "%s, key '%s': the discriminator of 'typed' must be of kind Enum" % (label, cls.typed_key))
        if cls.passthrough:
            schema.error(cls.where, "%s: 'typed' and 'passthrough' exclude each other" % label)
    if cls.passthrough:
        if not base_takes_code:
            schema.error(cls.where, "%s: 'passthrough' needs a base with a kind-code constructor" % label)
        elif cls.code is None:
            schema.error(cls.where, "%s: 'passthrough' needs the default constructor's kind code ('code <value>')" % label)


def validate(classes, enums):
    schema = Schema(classes, enums)
    for cls in classes:
        if cls.name in schema.by_name or cls.name in ROOTS:
            schema.error(cls.where, "class '%s' is defined twice" % cls.name)
            continue
        if cls.name in enums:
            schema.error(cls.where, "class '%s' has the name of an enumeration" % cls.name)
        schema.by_name[cls.name] = cls

    # Bases and cycles of inheritance.
    cyclic = set()
    for cls in classes:
        if cls.base not in schema.by_name and cls.base not in ROOTS:
            schema.error(cls.where, "class '%s': unknown base '%s'" % (cls.name, cls.base))
            continue
        seen = [cls.name]
        base = schema.by_name.get(cls.base)
        while base is not None:
            if base.name in seen:
                if cls.name not in cyclic:
                    schema.error(cls.where, "class '%s': its bases form a cycle (%s)" % (cls.name, " -> ".join(seen + [base.name])))
                cyclic.update(seen)
                break
            seen.append(base.name)
            base = schema.by_name.get(base.base)
    if schema.errors:
        return schema
    for cls in classes:
        base = schema.by_name.get(cls.base)
        if base is not None:
            base.is_base = True
    # A base without a kind-code constructor gets the naming constructor its subclasses build on.
    for cls in classes:
        if cls.is_base and cls.typed_key is None and not cls.passthrough:
            cls.naming = True

    # Properties of each class.
    for cls in classes:
        members = {}
        for prop in cls.properties:
            check_member_type(schema, cls, prop)
            check_default(schema, cls, prop)
            if prop.kind == "Enum" and prop.default is None and prop.member_type in enums \
                    and 0 not in enums[prop.member_type].values():
                schema.error(prop.where, "class '%s', key '%s': the enumeration '%s' has no value 0; give the default"
                             % (cls.name, prop.key, prop.member_type))
            name = member_name(cls, prop)
            if name is None:
                schema.error(prop.where, "class '%s', key '%s': no member name can be made from the key" % (cls.name, prop.key))
                continue
            if name in members:
                schema.error(prop.where, "class '%s', key '%s': its member '%s' is also the member of key '%s'"
                             % (cls.name, prop.key, name, members[name].key))
            members[name] = prop
            prop.member = name
        check_code(schema, cls)

    # Keys along each chain, compared lower-cased as relationship keys and property names are.
    for cls in classes:
        seen = {"id": ("Id", "LumarekUniqueObject")}
        for level in reversed(schema.chain(cls)):
            for prop in level.properties:
                folded = prop.key.lower()
                if folded in seen:
                    other_key, other_class = seen[folded]
                    if level is cls:
                        schema.error(prop.where, "class '%s', key '%s': equals key '%s' of '%s' when lower-cased"
                                     % (cls.name, prop.key, other_key, other_class))
                else:
                    seen[folded] = (prop.key, level.name)

    # Embedded objects by value must not contain themselves.
    def embeds(cls, target, path):
        for level in schema.chain(cls):
            for prop in level.properties:
                if prop.kind == "Object" and prop.member_type in schema.by_name:
                    if prop.member_type == target:
                        return path + [prop.member_type]
                    if prop.member_type not in path:
                        found = embeds(schema.by_name[prop.member_type], target, path + [prop.member_type])
                        if found:
                            return found
        return None

    for cls in classes:
        cycle = embeds(cls, cls.name, [cls.name])
        if cycle:
            schema.error(cls.where, "class '%s': embedded objects form a cycle (%s)" % (cls.name, " -> ".join(cycle)))
    return schema


# --------------------------------------------------------------------------------------------------
# File names


def container_instances(classes):
    """Every container instance the schema holds, as (template, element) pairs in a stable order."""
    found = set()
    for cls in classes:
        for prop in cls.properties:
            if prop.container is not None:
                element = "int32_t" if prop.container[1] == "int" else prop.container[1]
                found.add((prop.container[0], element))
    return sorted(found)


def instance_file_name(template, element):
    return "%s_%s.cpp" % (template, re.sub(r"[^A-Za-z0-9]", "", element.replace("std::", "")))


def family_source_name(stem):
    return "%sClasses.cpp" % "".join(part.capitalize() for part in re.split(r"[^A-Za-z0-9]+", stem) if part)
