export { useKeyedLoad, type KeyedLoad, type KeyedLoadOptions } from './useKeyedLoad';
export { useExclusiveAction, type ExclusiveAction } from './useExclusiveAction';
export { useReturnFocus, useOpenerFocus } from './useReturnFocus';
export { useElementWidth } from './useElementWidth';
export { useConfirmedDelete, type ConfirmedDelete } from './useConfirmedDelete';
export { useConfirmBoxDelete, type ConfirmBoxDelete } from './useConfirmBoxDelete';
export { useRename, type Rename } from './useRename';
export { useSettled } from './useSettled';
