#include "project_window.h"
