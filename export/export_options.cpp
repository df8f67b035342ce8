#include "export_options.h"

ExportOptions default_export_options() { return {target_alone(), true, 0}; }
