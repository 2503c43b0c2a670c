import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

/**
 * The inner width of the element `ref` is put on, followed as the window changes; 0 until it is
 * laid out, so a chart draws nothing rather than something at a guessed size.
 */
export function useElementWidth<T extends HTMLElement = HTMLDivElement>(): {
  ref: RefObject<T | null>;
  width: number;
} {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}
