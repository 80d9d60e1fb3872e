// Message types and signals from the database given with -dbase=body@body.dbc.
variables {
  CanMessage_EngineData engine;
  CanMessage_body_DoorStatus doors;
}

on CanMessage EngineData {
  float rpm = this.EngineSpeed.Phys;
  int raw = this.EngineTemp.Raw;
  printf("rpm %f, temp %d\n", rpm, raw);
}

on start {
  engine.EngineSpeed.Phys = 1500.5;
  doors.DriverDoor.Raw = 1;
  canWrite(engine);
}
