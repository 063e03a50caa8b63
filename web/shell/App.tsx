export function App() {
  return <main>Vantrel Orvane</main>;
}
