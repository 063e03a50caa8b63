import { AuthStore } from "../auth-store";
import { testService, type TestUser } from "./service";

/** A fresh page: empty storage, the record as at first start, the service's controls reset. */
export async function freshAccount(): Promise<void> {
  localStorage.clear();
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
  await testService.reset();
}

/** A signed-in record holding the pair of a new account of the test service. */
export async function signedIn(spec: object = {}): Promise<TestUser> {
  const user = await testService.createUser(spec);
  AuthStore.getState().initializeFromTokens(user.access_token, user.refresh_token);
  return user;
}
