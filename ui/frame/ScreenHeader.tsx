import type { ReactNode } from 'react';

export interface ScreenHeaderProps {
  eyebrow: string;
  title: ReactNode;
  lead?: ReactNode;
  actions?: ReactNode;
}

/** The small heading, title and optional lead that open every screen. */
export function ScreenHeader({ eyebrow, title, lead, actions }: ScreenHeaderProps) {
  return (
    <header className="screen-header">
      <div className="screen-header-row">
        <div>
          <div className="eyebrow">{eyebrow}</div>
          <h1 className="screen-title">{title}</h1>
        </div>
        {actions && <div className="screen-actions">{actions}</div>}
      </div>
      {lead && <p className="lead">{lead}</p>}
    </header>
  );
}
