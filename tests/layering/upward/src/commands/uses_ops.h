#pragma once
// A command header that reaches up into the operations layer: the layering check must refuse it.
#include "link/link.h"
#include "ops/terminal_list.h"
