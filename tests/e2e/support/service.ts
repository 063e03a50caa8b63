import { launchTestService, type LaunchedService } from "../../../service/testing/launch";

/** What a page's host sets before the bundle runs to point it at this service. */
export const HOST_ENV_GLOBAL = "__ORVANE_ENV__";

export interface TestService extends LaunchedService {
  /** The anonymous sessions the service has opened, oldest first. */
  anonymousSessions(): Promise<{ id: string }[]>;
}

/** The local service in test mode on a free port, with a data directory of its own. */
export async function startTestService(env: Record<string, string> = {}): Promise<TestService> {
  const service = await launchTestService(env);
  return {
    ...service,
    anonymousSessions: async () =>
      ((await service.control("GET", "/anonymous-sessions")) as { sessions: { id: string }[] })
        .sessions,
  };
}
