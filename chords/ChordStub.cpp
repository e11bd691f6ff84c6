namespace ptx { int chordStub = 0; }
