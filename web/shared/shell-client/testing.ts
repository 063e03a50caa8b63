// The test bridge, apart from the library's index so that no bundle ever carries it.
export { FakeBridge, installFakeBridge } from "./fake-bridge";
export type { FakeCall } from "./fake-bridge";
