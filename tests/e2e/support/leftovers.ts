// Around every test file: no process a test started outlives its file, even when a hook failed
// before the stop it had to run.
import { afterAll, beforeAll } from "vitest";

import { stopLeftoverProcesses } from "../../../scripts/harness/app";

beforeAll(async () => {
  const ended = await stopLeftoverProcesses();
  if (ended) console.warn(`ended ${ended} process(es) that an earlier test file left running`);
});

afterAll(async () => {
  await stopLeftoverProcesses();
});
