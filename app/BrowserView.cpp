#include "app/BrowserView.h"
