import { Component, type ReactNode } from 'react';
import { errorText } from './errors';

interface State {
  error: unknown;
}

/**
 * A screen that fails while drawing shows its error in a card instead of taking the whole window
 * (top bar included) down with it. The shell keys it by path, so navigating away recovers.
 */
export class ScreenErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error };
  }

  render() {
    if (this.state.error === null) return this.props.children;
    return (
      <div className="error-box" role="alert">
        This screen could not be shown: {errorText(this.state.error)}
      </div>
    );
  }
}
