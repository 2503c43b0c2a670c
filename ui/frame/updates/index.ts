export { AppUpdatesCard } from './AppUpdatesCard';
export { UpdateBanner } from './UpdateBanner';
export * from './updates';
