namespace ptx { int realtimeStub = 0; }
