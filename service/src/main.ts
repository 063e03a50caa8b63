import { ConfigError, readServiceConfig, type ServiceConfig } from "./config.js";
import { startService } from "./service.js";

async function main(config: ServiceConfig): Promise<void> {
  const service = await startService(config);
  // Tests read the port from this line (ORVANE_SERVICE_PORT=0 picks a free one).
  console.log(
    `Vantrel service listening on ${service.url} (data: ${config.dataDir}${config.testMode ? ", test mode" : ""})`,
  );
  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    service.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

function fail(message: string): never {
  console.error(`Vantrel service: ${message}`);
  process.exit(1);
}

let config: ServiceConfig;
try {
  config = readServiceConfig(process.env, process.argv.slice(2));
} catch (err) {
  fail(err instanceof ConfigError ? err.message : String(err));
}
main(config).catch((err: unknown) => {
  if ((err as NodeJS.ErrnoException).code === "EADDRINUSE") {
    fail(`port ${config.port} is already in use (is another service running?)`);
  }
  fail(`failed to start: ${(err as Error).message}`);
});
