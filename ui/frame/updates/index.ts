export { UpdateBanner } from './UpdateBanner';
export * from './updates';
