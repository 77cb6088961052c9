#pragma once

// The file layer in one include: reading a whole file, inflating it, and
// writing one whole or not at all.
#include "replay/atomic_file_writer.h"
#include "replay/file_read.h"
#include "replay/inflate.h"
