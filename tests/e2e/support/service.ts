import { launchTestService, type LaunchedService, type TestUser } from "../../../service/testing/launch";

/** What a page's host sets before the bundle runs to point it at this service. */
export const HOST_ENV_GLOBAL = "__ORVANE_ENV__";

export interface TestService extends LaunchedService {
  /** The anonymous sessions the service has opened, oldest first. */
  anonymousSessions(): Promise<{ id: string }[]>;
}

/** The local service in test mode on a free port, with a data directory of its own. */
export async function startTestService(
  options: Parameters<typeof launchTestService>[0] = {},
): Promise<TestService> {
  const service = await launchTestService(options);
  return {
    ...service,
    anonymousSessions: async () =>
      ((await service.control("GET", "/anonymous-sessions")) as { sessions: { id: string }[] })
        .sessions,
  };
}

/** The stored account record ("orvane-auth") of a page signed in as `user`. */
export function authRecordOf(user: TestUser): string {
  return JSON.stringify({
    state: {
      accessToken: user.access_token,
      refreshToken: user.refresh_token,
      user: { id: user.user_id },
      isAuthenticated: true,
    },
    version: 0,
  });
}
