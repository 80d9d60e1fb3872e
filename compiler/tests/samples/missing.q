#include "not_there.h"
on start {
}
