export { pageOf, pagesFor, type Page } from './pageOf';
export { Pager } from './Pager';
