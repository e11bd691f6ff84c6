namespace ptx { int knobStub = 0; }
