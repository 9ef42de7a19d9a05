// A browser app that uses the package as its users' apps do: one import,
// then convert() once ready. The test reads window.kelpwynApp.
import { ready, convert, syntaxes } from "kelpwyn";

ready.then(() => {
  window.kelpwynApp = { convert, syntaxes };
  document.body.dataset.ready = "yes";
});
