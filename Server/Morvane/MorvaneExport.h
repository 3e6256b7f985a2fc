#pragma once

// Marks what the add-in's shared library exports; everything else stays hidden.
#define MORVANE_EXPORT __attribute__((visibility("default")))
