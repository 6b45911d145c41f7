import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { LangProvider } from '../kit';
import { App } from './App';
import './styles.css';

let mounted: Root | null = null;

/** Mounts the application once into the element with id "root", inside the language provider. */
export function mountApp(): Root | null {
  if (mounted) return mounted;
  const element = document.getElementById('root');
  if (!element) return null;
  mounted = createRoot(element);
  mounted.render(
    <StrictMode>
      <LangProvider>
        <App />
      </LangProvider>
    </StrictMode>,
  );
  return mounted;
}
