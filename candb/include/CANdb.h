// The CAN database library in one include.
#pragma once
#include "CANdbAttribute.h"
#include "CANdbDBC.h"
#include "CANdbDatabase.h"
#include "CANdbDatabaseList.h"
#include "CANdbFileFormat.h"
#include "CANdbFileIo.h"
#include "CANdbMessage.h"
#include "CANdbNode.h"
#include "CANdbSignal.h"
#include "CANdbTypes.h"
#include "CANdbValueDescription.h"
#include "CANdbVariable.h"
