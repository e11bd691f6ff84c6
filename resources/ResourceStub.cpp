namespace ptx { int resourceStub = 0; }
