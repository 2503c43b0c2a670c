export function App() {
  return (
    <main className="app-scaffold">
      <h1>Varnel</h1>
    </main>
  );
}
