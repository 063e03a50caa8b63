/** Stands in for a page whose subsystem has not landed yet: the frame around it works. */
export function PendingPage() {
  return null;
}
