import type { TestProject } from "vitest/node";
import { launchTestService } from "../../../service/testing/launch";

declare module "vitest" {
  export interface ProvidedContext {
    serviceUrl: string;
  }
}

/** The local service in test mode for the client suites that talk to it. */
export default async function setup(project: TestProject) {
  const service = await launchTestService();
  project.provide("serviceUrl", service.url);
  return () => service.stop();
}
